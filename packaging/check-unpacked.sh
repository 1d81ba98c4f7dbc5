#!/usr/bin/env bash
# The unpacked Debian package as a musician's machine gets it: its control fields and files, the
# unpacked ferrow processing a generated song, both plug-in bundles loaded from the unpacked paths
# by real hosts (JUCE's VST3 and LV2 hosting, lilv), and the plug-in's own helper lookup finding the
# unpacked ferrow and loading the package it makes of a song folder.
# usage: check-unpacked.sh <folder of make-test-package.sh> <version> <ferrow-make-song>
#                          <tavrin-host-check> <tavrin-helper-check> <LV2 URI>
set -euo pipefail
out=$(realpath "$1") version=$2 make_song=$(realpath "$3") host_check=$(realpath "$4")
helper_check=$(realpath "$5") uri=$6
deb=$(echo "$out"/tavrin_*.deb) root=$out/root
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "FAIL: $1"
  status=1
}

echo "== control fields"
[[ $(dpkg-deb -f "$deb" Package) == tavrin ]] || fail "the package is not called tavrin"
[[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Linked libraries (from dpkg-shlibdeps), the program ferrow starts and the X libraries that JUCE
# opens at run time.
for package in librubberband2 libsndfile1 libsoxr0 libfftw3-single3 libfinal0 libpugixml1v5 libasound2 libfreetype6 \
  ffmpeg libx11-6 libxext6 libxcursor1 libxinerama1 libxrender1 libxrandr2; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package"
done

echo "== files"
vst3_binary="usr/lib/vst3/Tavrin Sampler.vst3/Contents/$(uname -m)-linux/Tavrin Sampler.so"
for file in usr/bin/ferrow usr/bin/tavrin-sampler "$vst3_binary" "usr/lib/lv2/Tavrin Sampler.lv2/manifest.ttl" \
  "usr/lib/lv2/Tavrin Sampler.lv2/libTavrin Sampler.so" usr/share/applications/tavrin-sampler.desktop \
  usr/share/icons/hicolor/scalable/apps/tavrin-sampler.svg usr/share/man/man1/ferrow.1.gz \
  usr/share/man/man1/tavrin-sampler.1.gz usr/share/doc/tavrin/copyright usr/share/doc/tavrin/changelog.gz; do
  [[ -f $root/$file ]] || fail "/$file is missing"
done
[[ -d $root/usr/share/ferrow/templates ]] || fail "/usr/share/ferrow/templates is missing"
[[ $(readlink "$root/usr/lib/tavrin-sampler/ferrow") == ../../bin/ferrow ]] ||
  fail "/usr/lib/tavrin-sampler/ferrow is no link to /usr/bin/ferrow"
# help2man writes a page even when the program prints nothing; a real one lists the commands.
zcat "$root/usr/share/man/man1/ferrow.1.gz" | grep -q 'export\\-sampler' || fail "ferrow's manual page lists no commands"
grep -q '^Exec=tavrin-sampler$' "$root/usr/share/applications/tavrin-sampler.desktop" ||
  fail "the menu entry does not start tavrin-sampler"

echo "== the unpacked ferrow"
ferrow=$root/usr/bin/ferrow
shown=$("$ferrow" --version)
echo "$shown"
[[ $shown == "ferrow $version" ]] || fail "ferrow --version shows \"$shown\", not \"ferrow $version\""
song="$work/songs/Unpacked Song"
"$make_song" "$song" --title "Unpacked Song" --bpm 120 --bars 4 >/dev/null
if "$ferrow" process "$song" >"$work/process.log" 2>&1; then
  grep -E '^ +(BPM|Stems|MIDI files):' "$work/process.log"
  bpm=$(sed -n 's/^ *BPM: \([0-9.]*\).*/\1/p' "$work/process.log" | tail -n 1)
  awk -v bpm="${bpm:-0}" 'BEGIN { exit !(bpm > 119.5 && bpm < 120.5) }' ||
    fail "ferrow process found ${bpm:-no} BPM, not the song's 120"
  stems=("$song"/processed/stems/*.wav)
  [[ ${#stems[@]} -eq 4 ]] || fail "ferrow process wrote ${#stems[@]} stems, not the song's 4 (full mix, drums, bass, keys)"
else
  tail -n 20 "$work/process.log"
  fail "the unpacked ferrow process failed"
fi

echo "== the unpacked plug-ins in real hosts"
"$host_check" VST3 "$root/usr/lib/vst3/Tavrin Sampler.vst3" || fail "JUCE's VST3 hosting rejects the unpacked bundle"
"$host_check" LV2 "$root/usr/lib/lv2/Tavrin Sampler.lv2" || fail "JUCE's LV2 hosting rejects the unpacked bundle"
info=$(LV2_PATH="$root/usr/lib/lv2:/usr/lib/lv2" lv2info "$uri" 2>/dev/null || true)
grep -E 'Class:|Bundle:' <<<"$info" | head -n 2
grep -Eq "Bundle: +file://$root/usr/lib/lv2/" <<<"$info" || fail "lilv does not find the unpacked LV2 bundle"
grep -Eq 'Class: +Instrument Plugin' <<<"$info" || fail "lilv does not see an instrument"

echo "== the plug-in finds the unpacked helper"
helper=$root/usr/lib/tavrin-sampler/ferrow
installed=$(ls /usr/local/lib/tavrin-sampler/ferrow /usr/lib/tavrin-sampler/ferrow 2>/dev/null | head -n 1 || true)
if [[ -n $installed ]]; then
  echo "note: $installed is installed on this machine and comes first; the unpacked helper is not asked"
else
  # A musician's host finds <prefix>/lib/tavrin-sampler through its PATH when the prefix is neither
  # /usr nor /usr/local.
  if PATH="$root/usr/lib/tavrin-sampler:$PATH" "$helper_check" "$song" >"$work/helper.log" 2>&1; then
    cat "$work/helper.log"
  else
    cat "$work/helper.log"
    fail "the plug-in could not load the song folder through the unpacked helper"
  fi
  grep -Fxq "helper: $helper" "$work/helper.log" || fail "the plug-in chose another helper than $helper"
  [[ -f $song/processed/sampler/tavrin_sampler_manifest.json ]] || fail "the helper wrote no package"
fi
[[ $status -eq 0 ]] && echo "unpacked package checks passed"
exit $status
