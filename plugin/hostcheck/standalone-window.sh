#!/usr/bin/env bash
# The Standalone app under a real X server: its window holds the 1280 x 780 editor, and a click on a
# pad of the loaded package reaches the editor and the processor: the pad gets the selection ring
# and the status line changes. Where an audio device runs the callback steadily, the pad also
# starts and glows; this machine's stand-in device (ALSA's null output) stops calling back after
# its first buffers, so the glow is reported, not required.
# usage: standalone-window.sh <Standalone program> <tavrin-standalone-settings>
set -euo pipefail
app=$(realpath "$1") settings_tool=$(realpath "$2")
if ! command -v xvfb-run >/dev/null; then
  echo "SKIP: xvfb-run is missing (Debian package xvfb)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$settings_tool" "$work"

cat >"$work/check.sh" <<'CHECK'
#!/usr/bin/env bash
set -euo pipefail
app=$1 work=$2
HOME=$work "$app" >"$work/app.log" 2>&1 &
app_pid=$!
trap 'kill $app_pid 2>/dev/null || true; wait $app_pid 2>/dev/null || true' EXIT

window=""
for _ in $(seq 300); do
  window=$(xdotool search --name '^Tavrin Sampler$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "FAIL: no window"; cat "$work/app.log"; exit 1; }
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window $window at $X,$Y size ${WIDTH}x$HEIGHT"
# The wrapper's window frames the editor with a thin border and puts its own title bar on top.
border=$(((WIDTH - 1280) / 2))
title_bar=$((HEIGHT - 780 - 2 * border))
[ "$border" -ge 0 ] && [ "$border" -le 4 ] && [ $((WIDTH - 2 * border)) -eq 1280 ] ||
  { echo "FAIL: window width $WIDTH holds no 1280-pixel editor"; exit 1; }
[ "$title_bar" -ge 0 ] && [ "$title_bar" -le 40 ] ||
  { echo "FAIL: window height $HEIGHT holds no 780-pixel editor"; exit 1; }
left=$((X + border)) top=$((Y + border + title_bar))
echo "editor 1280x780 at $left,$top"

pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- | sed -n 's/.*#\([0-9A-F]\{6\}\).*/\1/p'; }
red_excess() {
  local hex=$1 r g b
  r=$((16#${hex:0:2})) g=$((16#${hex:2:2})) b=$((16#${hex:4:2}))
  echo $((r - (g > b ? g : b)))
}

status_text() { import -window root -crop "340x20+$((left + 570))+$((top + 42))" -depth 8 rgb:- | md5sum; }

# Pad 1 spans (744.75, 159) to (809.5, 223.75) in the editor. The selection ring runs 3 pixels
# outside the pad; a lit pad glows 9 pixels around itself.
pad_x=$((left + 777)) pad_y=$((top + 191))
ring_x=$((left + 741)) glow_x=$((left + 738))
ring_before=$(pixel "$ring_x" "$pad_y") status_before=$(status_text)
xdotool mousemove "$pad_x" "$pad_y" click 1
sleep 1.5
ring_after=$(pixel "$ring_x" "$pad_y") glow_after=$(pixel "$glow_x" "$pad_y") status_after=$(status_text)
echo "beside pad 1 before the click: #$ring_before, after: #$ring_after (glow spot #$glow_after)"
[ "$(red_excess "$ring_before")" -lt 10 ] || { echo "FAIL: pad 1 is marked before the click"; exit 1; }
[ "$(red_excess "$ring_after")" -gt 80 ] || { echo "FAIL: the clicked pad is not selected"; exit 1; }
[ "$status_before" != "$status_after" ] || { echo "FAIL: the status line did not change"; exit 1; }
echo "ok: the click selected pad 1 and the processor took the press"
if [ "$(red_excess "$glow_after")" -gt 30 ]; then echo "ok: pad 1 is lit"; else echo "note: pad 1 is not lit (no steady audio callback)"; fi
CHECK
chmod +x "$work/check.sh"
xvfb-run -a -s "-screen 0 1600x1000x24" "$work/check.sh" "$app" "$work"
