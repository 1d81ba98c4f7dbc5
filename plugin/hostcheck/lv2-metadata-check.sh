#!/usr/bin/env bash
# The bundle's Turtle files as LV2 metadata linters read them: the maintainer's e-mail is a mailto:
# address, never empty (`foaf:mbox <>`), and no preset has an empty label.
# usage: lv2-metadata-check.sh <Tavrin Sampler.lv2 bundle>
set -euo pipefail
ttl=("$1"/*.ttl)

status=0
if grep -Hn 'rdfs:label ""' "${ttl[@]}"; then
  echo "FAIL: a preset without a label" >&2
  status=1
fi
mbox=$(grep -ho 'foaf:mbox <[^>]*>' "${ttl[@]}" || true)
echo "maintainer e-mail: ${mbox:-none}"
if [[ $mbox != "foaf:mbox <mailto:"?*">" ]]; then
  echo "FAIL: the maintainer e-mail is not a mailto: address" >&2
  status=1
fi
exit $status
