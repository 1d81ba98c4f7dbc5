#!/usr/bin/env bash
# How much of one core the Standalone app uses while its window sits idle: under a real X server
# (xvfb-run), with a package loaded and audio on a dummy JACK server, nothing pressed. Waits until
# the window is up and settled, then reads the process's CPU time over the given seconds.
# usage: standalone-idle-cpu.sh <Standalone program> <tavrin-standalone-settings> [seconds, default 20]
set -euo pipefail
app=$(realpath "$1") settings_tool=$(realpath "$2") seconds=${3:-20}
work=$(mktemp -d)
source "$(dirname "$0")/../hostcheck/dummy-jack.sh"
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
before=$(ticks) start=$(date +%s.%N)
sleep "$seconds"
after=$(ticks) end=$(date +%s.%N)
awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$start" -v e="$end" \
  'BEGIN { printf "idle Standalone: %.1f %% of one core over %.1f s\n", 100 * t / hz / (e - s), e - s }'
MEASURE
chmod +x "$work/measure.sh"
xvfb-run -a -s "-screen 0 1600x1000x24" "$work/measure.sh" "$app" "$work" "$seconds"
