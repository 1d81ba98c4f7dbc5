#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# seeds their corpora from the test fixtures and runs each for the given time, one after the other.
# Prints "{target}: {runs} runs, 0 crashes" per target. A crash, leak, out-of-memory or timeout
# stops that target, prints where the input and the log are, and makes the script exit with 1.
# usage: fuzz.sh [seconds per target, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: fuzz.sh [seconds per target, at least 1]" >&2
  exit 2
fi
"$root/scripts/setup.sh" fuzz
source "$root/scripts/build-env.sh"

build_dir="${TAVRIN_FUZZ_BUILD_DIR:-$root/build-fuzz}"
flags="-O1 -gline-tables-only -DNDEBUG -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root/fuzz" -B "$build_dir" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=Fuzz -DCMAKE_C_FLAGS_FUZZ="$flags" -DCMAKE_CXX_FLAGS_FUZZ="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS_FUZZ="-fsanitize=address,undefined" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
# The MIDI recovery fuzzer goes through files; in memory they cost far less than on disk.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

# Seeds are made fresh from the fixtures; the corpora grow from run to run.
seeds="$build_dir/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"
seed_work="$build_dir/work/seeds"
mkdir -p "$seed_work"
(cd "$seed_work" && "$build_dir/bin/tavrin-plugin-fuzz-seeds" "$seeds" && "$build_dir/bin/ferrow-fuzz-seeds" "$seeds")

status=0
while read -r target; do
  corpus="$build_dir/corpus/$target" findings="$build_dir/findings/$target" work="$build_dir/work/$target"
  mkdir -p "$corpus" "$findings" "$work" "$seeds/$target"
  log="$work/fuzz.log"
  result=0
  # Each target runs in its own working folder: the plug-in fuzzers keep a small package there.
  (cd "$work" && "$build_dir/bin/$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "$seeds/$target") >"$log" 2>&1 || result=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ $result -eq 0 ]; then
    echo "$target: ${runs:-0} runs, 0 crashes"
  else
    finding=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    echo "$target: ${runs:-?} runs, 1 crash (input: ${finding:-none written}; log: $log)"
    grep -m 3 -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | sed 's/^/  /' || true
    status=1
  fi
done <"$build_dir/fuzz-targets.txt"
exit $status
