#!/usr/bin/env bash
# The bundle's Turtle files as LV2 metadata linters read them: the maintainer's e-mail is a mailto:
# address, never empty (`foaf:mbox <>`), no preset has an empty label, the plug-in claims neither
# hard real-time capability (its run() can wait on a lock) nor the deprecated ui:resize, and
# lv2_validate (sord_validate against the installed LV2 specifications) finds no error.
# usage: lv2-metadata-check.sh <Tavrin Sampler.lv2 bundle>
set -euo pipefail
bundle=$(realpath "$1")
# lv2_validate splits its arguments at spaces, and the bundle's name has one.
cd "$bundle"
ttl=(*.ttl)

status=0
fail() {
  echo "FAIL: $1" >&2
  status=1
}
if grep -Hn 'rdfs:label ""' "${ttl[@]}"; then
  fail "a preset without a label"
fi
mbox=$(grep -ho 'foaf:mbox <[^>]*>' "${ttl[@]}" || true)
echo "maintainer e-mail: ${mbox:-none}"
[[ $mbox == "foaf:mbox <mailto:"?*">" ]] || fail "the maintainer e-mail is not a mailto: address"
for claim in 'lv2:hardRTCapable' 'ui:resize'; do
  if grep -Hn "^[^#]*$claim\\b" "${ttl[@]}"; then
    fail "the bundle declares $claim"
  fi
done

if command -v sord_validate >/dev/null; then
  validation=$(lv2_validate "${ttl[@]}" 2>&1 | grep -v '^Skipping file' || true)
  printf '%s\n' "$validation"
  grep -q '^Found 0 errors' <<<"$validation" || fail "lv2_validate finds errors"
else
  echo "FAIL: sord_validate is missing (Debian package sordi)" >&2
  status=1
fi
exit $status
