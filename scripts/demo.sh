#!/usr/bin/env bash
# The main job on a fresh machine: installs what is missing, builds everything, writes a demo song
# export and runs ferrow's pipeline on it, then bounces a pad performance through Tavrin Sampler.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
source "$root/scripts/build-env.sh"
build_dir="${TAVRIN_BUILD_DIR:-$root/build}"
demo_dir="$root/demo"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "$(nproc)" --target ferrow ferrow-make-song tavrin-render \
  tavrin-make-demo-package TavrinSampler_All

song="$demo_dir/Demo Song"
rm -rf "$demo_dir"
echo "== A song export: $song"
"$build_dir/ferrow/tools/ferrow-make-song" "$song" --bpm 124 --rate 44100 --bit-depth 24 --bars 16 \
  --leading-silence 0.5 --pickup
echo "== ferrow process"
"$build_dir/ferrow/ferrow" process "$song"
echo "== What ferrow wrote"
find "$song/processed" -type f | sort | sed "s|$demo_dir/||"

echo "== A pad performance through Tavrin Sampler"
package="$demo_dir/package"
manifest=$("$build_dir/plugin/tools/tavrin-make-demo-package" "$package")
"$build_dir/plugin/tools/tavrin-render" "$manifest" "$package/performance.mid" "$demo_dir/performance.wav" \
  --midi-out "$demo_dir/performance-midi-out.mid"
echo "Rendered $demo_dir/performance.wav"
echo "Plug-ins: $build_dir/plugin/TavrinSampler_artefacts/Release/{VST3,LV2,Standalone}"
