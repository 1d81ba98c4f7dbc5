#!/usr/bin/env bash
# Debian's lintian on the package: any error fails; warnings and notes are printed for the record.
# usage: check-lintian.sh <folder with the package>
set -euo pipefail
command -v lintian >/dev/null || { echo "FAIL: lintian is missing (Debian package lintian)"; exit 1; }
debs=("$1"/tavrin_*.deb)
# Informational and pedantic tags too, so that the record shows everything lintian would say.
status=0
report=$(lintian --fail-on error --display-info --pedantic "${debs[@]}" 2>&1) || status=$?
grep -v 'running with root privileges' <<<"$report" || true
if [[ $status -ne 0 ]]; then
  echo "FAIL: lintian reports errors (exit status $status)"
  exit 1
fi
echo "lintian: no error"
