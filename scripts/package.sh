#!/usr/bin/env bash
# Builds the Debian package of Tavrin Sampler and ferrow from this checkout: installs the packages
# the build needs, builds a Release in build/ (or $TAVRIN_BUILD_DIR) and runs CPack there, then
# prints where the package is. Install it with `sudo apt install ./tavrin_<version>_<arch>.deb`.
# usage: package.sh [more CMake options]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
source "$root/scripts/build-env.sh"

build_dir="${TAVRIN_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRIN_BUILD_PACKAGE=ON "$@"
cmake --build "$build_dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
(cd "$build_dir" && cpack -G DEB)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build_dir/CPackConfig.cmake")
echo "package: $build_dir/package/tavrin_${version}_$(dpkg --print-architecture).deb"
