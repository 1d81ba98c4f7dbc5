#!/usr/bin/env bash
# The main job on a fresh machine: installs what is missing, builds everything, writes a demo song
# export, turns it into a sampler package with ferrow, then bounces a pad performance of the
# package's first bank through Tavrin Sampler.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
source "$root/scripts/build-env.sh"
build_dir="${TAVRIN_BUILD_DIR:-$root/build}"
demo_dir="$root/demo"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "$(nproc)" --target ferrow ferrow-make-song tavrin-render \
  tavrin-make-performance TavrinSampler_All

song="$demo_dir/Demo Song"
rm -rf "$demo_dir"
echo "== A song export: $song"
"$build_dir/ferrow/tools/ferrow-make-song" "$song" --bpm 124 --rate 44100 --bit-depth 24 --bars 16 \
  --leading-silence 0.5 --pickup
echo "== ferrow export-sampler --process-first"
"$build_dir/ferrow/ferrow" export-sampler "$song" --process-first
package="$song/processed/sampler"
manifest="$package/tavrin_sampler_manifest.json"
echo "== What ferrow wrote"
find "$song/processed" -type f -not -path "*/sampler/clips/*" | sort | sed "s|$demo_dir/||"
echo "and $(find "$package/clips" -type f | wc -l) clip files in ${package#"$demo_dir/"}/clips"

echo "== Eight pads of the first bank played through Tavrin Sampler"
bpm=$(sed -n 's/^  "bpm": \([0-9.e+-]*\),$/\1/p' "$manifest" | head -n 1)
"$build_dir/plugin/tools/tavrin-make-performance" "$demo_dir/performance.mid" "$bpm" 8
"$build_dir/plugin/tools/tavrin-render" "$manifest" "$demo_dir/performance.mid" "$demo_dir/performance.wav" \
  --midi-out "$demo_dir/performance-midi-out.mid"
echo "Package:  $package"
echo "Rendered: $demo_dir/performance.wav"
echo "Plug-ins: $build_dir/plugin/TavrinSampler_artefacts/Release/{VST3,LV2,Standalone}"
