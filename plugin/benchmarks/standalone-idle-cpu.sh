#!/usr/bin/env bash
# How much of one core the Standalone app uses while its window sits idle: under a real X server,
# with a package loaded and audio on a dummy JACK server, nothing pressed. Waits until the window is
# up and settled, then reads the process's CPU time over the given seconds, and each thread's share
# and wake-ups per second. Most of what remains is JUCE's and JACK's: the window's vertical-blank
# timer (at the display's refresh rate), JUCE's timer thread that drives it and the JACK client
# thread's callback, 94 a second at 512 frames. The server is Xvfb, which reports no refresh rate,
# so JUCE falls back to 100 Hz; --xorg runs Xorg with the dummy video driver at 60 Hz instead, the
# rate of a usual desktop, which needs an Xorg that may be started here (as root, say).
# usage: standalone-idle-cpu.sh [--xorg] <Standalone program> <tavrin-standalone-settings> [seconds, default 20]
set -euo pipefail
server=xvfb
if [ "${1:-}" = "--xorg" ]; then
  server=xorg
  shift
  for tool in Xorg:xserver-xorg-core xprop:x11-utils; do
    command -v "${tool%%:*}" >/dev/null || { echo "${tool%%:*} is missing (Debian package ${tool#*:})"; exit 1; }
  done
fi
app=$(realpath "$1") settings_tool=$(realpath "$2") seconds=${3:-20}
work=$(mktemp -d)
source "$(dirname "$0")/../hostcheck/dummy-jack.sh"
source "$(dirname "$0")/../hostcheck/dummy-xorg.sh"
cleanup() {
  stop_dummy_jack
  rm -rf "$work"
}
trap cleanup EXIT

"$settings_tool" "$work"
start_dummy_jack tavrin-idle "$work/jackd.log"

cat >"$work/measure.sh" <<'MEASURE'
#!/usr/bin/env bash
set -euo pipefail
app=$1 work=$2 seconds=$3
HOME=$work "$app" >"$work/app.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true' EXIT
for _ in $(seq 300); do xdotool search --name '^Tavrin Sampler$' >/dev/null 2>&1 && break; sleep 0.2; done
sleep 3
# utime and stime, fields 14 and 15 of /proc/<pid>/stat, in clock ticks; the name field may hold
# spaces, so fields are counted after its closing parenthesis.
ticks() { sed 's/.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'; }
# Per thread: its name ("main" for the message thread) and, from schedstat, nanoseconds on a core
# and the times it was scheduled.
threads() { for task in /proc/"$pid"/task/*; do
  name=$(tr ' ' _ <"$task/comm")
  [ "${task##*/}" = "$pid" ] && name=main
  echo "${task##*/} $name $(cut -d' ' -f1,3 "$task/schedstat")"
done | sort; }
threads >"$work/threads.before"
before=$(ticks) start=$(date +%s.%N)
sleep "$seconds"
after=$(ticks) end=$(date +%s.%N)
threads >"$work/threads.after"
awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$start" -v e="$end" \
  'BEGIN { printf "idle Standalone: %.1f %% of one core over %.1f s\n", 100 * t / hz / (e - s), e - s }'
join "$work/threads.before" "$work/threads.after" | awk -v s="$start" -v e="$end" \
  '$6 > $3 { printf "  thread %-16s %5.2f %%  %4.0f wake-ups/s\n", $2, ($6 - $3) / 1e7 / (e - s), ($7 - $4) / (e - s) }'
MEASURE
chmod +x "$work/measure.sh"
if [ "$server" = xorg ]; then
  run_on_dummy_xorg "$work" "$work/measure.sh" "$app" "$work" "$seconds"
else
  xvfb-run -a -s "-screen 0 1600x1000x24" "$work/measure.sh" "$app" "$work" "$seconds"
fi
