#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that every expected file lands there and
# that the installed ferrow runs.
# usage: check-install.sh <build dir> <file relative to the prefix>...
set -euo pipefail
build=$1
shift
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
for file in "$@"; do
  if [[ -f $prefix/$file ]]; then
    echo "installed: $file"
  else
    echo "FAIL: missing $file" >&2
    status=1
  fi
done
for program in bin/tavrin-sampler lib/tavrin-sampler/ferrow; do
  if [[ -e $prefix/$program && ! -x $prefix/$program ]]; then
    echo "FAIL: $program is not executable" >&2
    status=1
  fi
done
if [[ -e $prefix/lib/tavrin-sampler/ferrow ]] && ! "$prefix/lib/tavrin-sampler/ferrow" --help >/dev/null; then
  echo "FAIL: the installed ferrow does not run" >&2
  status=1
fi
exit $status
