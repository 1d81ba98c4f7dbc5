#!/usr/bin/env bash
# Makes the Debian package from the finished build (CPack installs what was built, nothing is
# compiled again) and unpacks it into <folder>/root, as dpkg would install it.
# usage: make-test-package.sh <build folder> <folder>
set -euo pipefail
build=$(realpath "$1") out=$2
rm -rf "$out"
mkdir -p "$out"
out=$(realpath "$out")
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log") || { cat "$out/cpack.log"; exit 1; }
rm -rf "$out/_CPack_Packages"
debs=("$out"/tavrin_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "FAIL: CPack made no single package: ${debs[*]}"; exit 1; }
dpkg-deb -x "${debs[0]}" "$out/root"
echo "package: ${debs[0]} ($(du -h "${debs[0]}" | cut -f1)), unpacked into $out/root"
