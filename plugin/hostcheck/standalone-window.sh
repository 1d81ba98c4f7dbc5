#!/usr/bin/env bash
# The Standalone app under a real X server, with its audio on a dummy JACK server: its window holds
# the 1280 x 780 editor, and a click on a pad of the loaded package reaches the editor and the
# processor: the pad gets the selection ring, the status line changes, and the pad starts on the
# next audio callbacks and glows. Then folders without audio (an empty one, one of MIDI files only)
# are typed into the Load dialog: the app runs the ferrow of this build on them, which refuses
# them, and the loaded song stays on screen while the status changes and nothing is written there.
# usage: standalone-window.sh <Standalone program> <tavrin-standalone-settings>
set -euo pipefail
app=$(realpath "$1") settings_tool=$(realpath "$2")
for tool in xvfb-run:xvfb xdotool:xdotool import:imagemagick jackd:jackd2 jack_lsp:jackd2; do
  if ! command -v "${tool%%:*}" >/dev/null; then
    echo "SKIP: ${tool%%:*} is missing (Debian package ${tool#*:})"
    exit 77
  fi
done

work=$(mktemp -d)
source "$(dirname "$0")/dummy-jack.sh"
# The app has stopped when xvfb-run returns; the server goes last.
cleanup() {
  stop_dummy_jack
  rm -rf "$work"
}
trap cleanup EXIT

"$settings_tool" "$work"
start_dummy_jack tavrin-standalone "$work/jackd.log"

cat >"$work/check.sh" <<'CHECK'
#!/usr/bin/env bash
set -euo pipefail
app=$1 work=$2
HOME=$work "$app" >"$work/app.log" 2>&1 &
app_pid=$!
trap 'kill $app_pid 2>/dev/null || true; wait $app_pid 2>/dev/null || true' EXIT

WIDTH=0 HEIGHT=0 ring_after="" glow_after=""
fail() {
  echo "FAIL: $1"
  tail -n 20 "$work/app.log" "$work/jackd.log" || true
  exit 1
}
# Polls a condition for up to 60 s: a loaded machine starts the app and its JACK client slowly,
# and each look at the screen takes a while there too.
wait_until() {
  local deadline=$((SECONDS + 60))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

found_window() { window=$(xdotool search --name '^Tavrin Sampler$' 2>/dev/null | head -n 1) && [ -n "$window" ]; }
wait_until found_window || fail "no window"
# The wrapper first maps its window small, then sizes it to the editor.
editor_sized() { eval "$(xdotool getwindowgeometry --shell "$window")" && [ "$WIDTH" -ge 1280 ] && [ "$HEIGHT" -ge 780 ]; }
wait_until editor_sized || fail "the window never grew to the editor's size (now ${WIDTH}x$HEIGHT)"
echo "window $window at $X,$Y size ${WIDTH}x$HEIGHT"
# The wrapper's window frames the editor with a thin border and puts its own title bar on top.
border=$(((WIDTH - 1280) / 2))
title_bar=$((HEIGHT - 780 - 2 * border))
[ "$border" -le 4 ] && [ $((WIDTH - 2 * border)) -eq 1280 ] || fail "window width $WIDTH holds no 1280-pixel editor"
[ "$title_bar" -le 40 ] || fail "window height $HEIGHT holds no 780-pixel editor"
left=$((X + border)) top=$((Y + border + title_bar))
echo "editor 1280x780 at $left,$top"

# The app's JUCE client on the server shows that audio runs through JACK, not a fallback device.
jack_client_up() { jack_lsp 2>/dev/null | grep -q '^Tavrin Sampler:'; }
wait_until jack_client_up || fail "the app did not join the JACK server"
echo "JACK ports: $(jack_lsp 2>/dev/null | grep '^Tavrin Sampler:' | paste -sd ' ')"

pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- | sed -n 's/.*#\([0-9A-F]\{6\}\).*/\1/p'; }
red_excess() {
  local hex=$1 r g b
  r=$((16#${hex:0:2})) g=$((16#${hex:2:2})) b=$((16#${hex:4:2}))
  echo $((r - (g > b ? g : b)))
}
# The status box at the bottom of the centre panel (its layout's statusArea).
status_text() { import -window root -crop "512x62+$((left + 114))+$((top + 686))" -depth 8 rgb:- | md5sum; }

# Pad 1 (the second of the top row) spans (744.75, 159) to (809.5, 223.75) in the editor. The
# selection ring runs 3 pixels outside the pad; a lit pad glows 9 pixels around itself, where a
# resting pad's glow ends at 2. Its glow is looked for above it: to its left, the ring of pad 0,
# selected at start, lies in the glow's reach.
pad_x=$((left + 777)) pad_y=$((top + 191))
ring_x=$((left + 741)) glow_y=$((top + 152))
ring_before=$(pixel "$ring_x" "$pad_y") glow_before=$(pixel "$pad_x" "$glow_y") status_before=$(status_text)
[ "$(red_excess "$ring_before")" -lt 10 ] || fail "pad 1 is marked before the click (#$ring_before)"
[ "$(red_excess "$glow_before")" -lt 10 ] || fail "pad 1 glows before the click (#$glow_before)"
xdotool mousemove "$pad_x" "$pad_y" click 1

selected() { ring_after=$(pixel "$ring_x" "$pad_y") && [ "$(red_excess "$ring_after")" -gt 80 ]; }
status_changed() { [ "$(status_text)" != "$status_before" ]; }
lit() { glow_after=$(pixel "$pad_x" "$glow_y") && [ "$(red_excess "$glow_after")" -gt 30 ]; }
wait_until selected || fail "the clicked pad is not selected (#$ring_after beside it)"
wait_until status_changed || fail "the status line did not change"
echo "ok: the click selected pad 1 (#$ring_before -> #$ring_after) and the status line changed"
wait_until lit || fail "pad 1 is not lit after the click (#$glow_after where its glow belongs)"
echo "ok: pad 1 is lit (#$glow_before -> #$glow_after)"

crop() { import -window root -crop "$1" -depth 8 rgb:- | md5sum; }
title_box() { crop "512x44+$((left + 114))+$((top + 104))"; }
bank_bar() { crop "512x52+$((left + 114))+$((top + 252))"; }
chooser_up() { dialog=$(xdotool search --name '^Load Tavrin export folder or sampler manifest$' 2>/dev/null | head -n 1) && [ -n "$dialog" ]; }
chooser_gone() { ! chooser_up; }
# ferrow's sentence naming the folder and what it looked for wraps onto a second line of the status,
# which a reloaded package ("Analysis package loaded") or the export's start never reach.
second_status_line_lit() {
  [ "$(import -window root -crop "488x12+$((left + 126))+$((top + 708))" -colorspace Gray \
    -format '%[fx:int(255*maxima)]' info:)" -gt 150 ]
}
title_kept() { [ "$(title_box)" = "$title_before" ]; }
bank_kept() { [ "$(bank_bar)" = "$bank_before" ]; }
status_settled() {
  local first
  first=$(status_text) && [ "$first" != "$status_before" ] && sleep 1 && [ "$(status_text)" = "$first" ]
}
mkdir -p "$work/songs/Empty Song" "$work/songs/Only MIDI"
printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\4\0\377\57\0' >"$work/songs/Only MIDI/Bass.mid"
for folder in "$work/songs/Empty Song" "$work/songs/Only MIDI"; do
  files_before=$(find "$folder" | sort) title_before=$(title_box) bank_before=$(bank_bar) status_before=$(status_text)
  xdotool mousemove $((left + 751)) $((top + 45)) click 1
  wait_until chooser_up || fail "the Load button opened no file chooser"
  # On a loaded machine (or under the sanitizers) the dialog can still be laying itself out when it
  # first shows, and a click or the typing is lost; the folder is typed and Open pressed again then.
  for attempt in 1 2 3; do
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    # The name box runs along the dialog's bottom, above Cancel and Open in its bottom-right corner.
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 64)) click 1
    xdotool key ctrl+a type --delay 10 "$folder"
    # A slow app may still be taking the typed keys: the pointer rests on Open before it clicks.
    sleep 1
    xdotool mousemove $((X + WIDTH - 56)) $((Y + HEIGHT - 25))
    sleep 0.5
    xdotool click 1
    deadline=$((SECONDS + 15))
    until chooser_gone || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.2; done
    chooser_gone && break
  done
  chooser_gone || fail "the file chooser did not close on Open"
  wait_until status_settled || fail "the status did not change after picking $folder"
  second_status_line_lit || fail "the status after picking $folder is not ferrow's refusal"
  # The closed chooser leaves the window's area under it to be drawn again on a later frame, which
  # on a loaded machine comes late: the title and the bank are looked at until they are back.
  wait_until title_kept || fail "the song title changed after picking $folder"
  wait_until bank_kept || fail "the bank changed after picking $folder"
  [ "$(find "$folder" | sort)" = "$files_before" ] || fail "something was written into $folder"
  echo "ok: $folder was refused; the loaded song stayed and the folder is as it was"
done
CHECK
chmod +x "$work/check.sh"
xvfb-run -a -s "-screen 0 1600x1000x24" "$work/check.sh" "$app" "$work"
