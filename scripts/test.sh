#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# usage: test.sh [--sanitize | --thread-sanitize] [more CMake options]
#   --sanitize         builds in build-sanitize/ with AddressSanitizer and UndefinedBehaviorSanitizer,
#                      any finding stopping the program, and runs all tests there
#   --thread-sanitize  builds the plug-in tests in build-tsan/ with ThreadSanitizer and runs them,
#                      packages loaded while the audio thread plays among them; not part of CI, as
#                      a third JUCE build costs more time than these few threaded tests are worth there
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=normal
case "${1:-}" in
  --sanitize) mode=sanitize && shift ;;
  --thread-sanitize) mode=thread-sanitize && shift ;;
esac
"$root/scripts/setup.sh"
source "$root/scripts/build-env.sh"

# Configures and builds with the compile flags of a sanitizer, in its own build type so that neither
# JUCE's Release (-O3, LTO) nor its Debug flags apply. -O1 keeps the build short and the stacks
# readable (-g1: line tables only, for the stack traces); NDEBUG keeps the code paths of the
# shipped build. Benchmarks are left out.
build_sanitized() {
  local build_dir=$1 sanitizers=$2
  shift 2
  local flags="-O1 -g1 -DNDEBUG -fsanitize=$sanitizers -fno-sanitize-recover=all -fno-omit-frame-pointer"
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize \
    -DCMAKE_C_FLAGS_SANITIZE="$flags" -DCMAKE_CXX_FLAGS_SANITIZE="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS_SANITIZE="-fsanitize=$sanitizers" \
    -DCMAKE_SHARED_LINKER_FLAGS_SANITIZE="-fsanitize=$sanitizers" \
    -DCMAKE_MODULE_LINKER_FLAGS_SANITIZE="-fsanitize=$sanitizers" \
    -DTAVRIN_BUILD_BENCHMARKS=OFF -DTAVRIN_BUILD_PACKAGE=OFF "$@"
}

case $mode in
  normal)
    build_dir="${TAVRIN_BUILD_DIR:-$root/build}"
    cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
    cmake --build "$build_dir" --parallel "$(nproc)"
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
    ;;
  sanitize)
    build_dir="${TAVRIN_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
    # GCC leaves float-to-integer overflow out of "undefined", so it is asked for by name.
    build_sanitized "$build_dir" address,undefined,float-cast-overflow "$@"
    cmake --build "$build_dir" --parallel "$(nproc)"
    # Child processes (ferrow started by the tests, tavrin-render, tavrin-host-check) inherit these.
    export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0"
    # lv2ls, lv2info, jalv and jackd are uninstrumented programs: they cannot load a bundle built
    # with AddressSanitizer ("ASan runtime does not come first in initial library list"). JUCE's
    # own VST3 and LV2 hosting still loads both bundles, inside the instrumented tavrin-host-check.
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" -E '^PluginHost\.LV2RealHosts$'
    ;;
  thread-sanitize)
    build_dir="${TAVRIN_TSAN_BUILD_DIR:-$root/build-tsan}"
    build_sanitized "$build_dir" thread -DTAVRIN_BUILD_FERROW=OFF "$@"
    cmake --build "$build_dir" --parallel "$(nproc)" --target tavrin_plugin_tests
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
    "$build_dir/plugin/tests/tavrin_plugin_tests"
    ;;
esac
