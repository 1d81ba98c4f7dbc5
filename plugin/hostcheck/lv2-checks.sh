#!/usr/bin/env bash
# Real LV2 hosts on the built bundle: lilv's lv2ls/lv2info must accept it as an instrument, and jalv
# must run it under a dummy JACK server with a package loaded through its state, play the pad that
# jack_midiseq presses, echo that MIDI, and sound in what jack_rec records.
# usage: lv2-checks.sh <Tavrin Sampler.lv2 bundle> <tavrin-host-check> <plug-in URI>
set -euo pipefail
bundle=$(realpath "$1") host_check=$(realpath "$2") uri=$3
export LV2_PATH="$(dirname "$bundle"):/usr/lib/lv2"

echo "== lv2ls"
lv2ls | tee /dev/stderr | grep -Fxq "$uri"
echo "== lv2info"
info=$(lv2info "$uri")
printf '%s\n' "$info" | grep -E 'Name:|Class:|Symbol:|Type:' | sed 's/^ */  /' | sort -u
printf '%s\n' "$info" | grep -Eq 'Class:\s+Instrument Plugin'

work=$(mktemp -d)
# A fixed name: JACK keeps a registry of server names in shared memory, and names that change
# with every run would fill it.
server="tavrin-check"
pids=()
# Clients stop before the server, each waited for, so that JACK leaves no client behind; then the
# server's semaphores go too, or a later run with the same client names would hang on them.
cleanup() {
  exec 3>&- 2>/dev/null || true
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -f /dev/shm/jack_sem.*_"${server}"_*
  rm -rf "$work"
}
trap cleanup EXIT
export JACK_DEFAULT_SERVER=$server JACK_NO_AUDIO_RESERVATION=1

# Waits up to 60 s (a loaded machine starts JACK clients slowly), then shows the logs.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 300); do "$@" >/dev/null 2>&1 && return 0; sleep 0.2; done
  echo "$what did not start" >&2
  tail -n 20 "$work"/*.log >&2 || true
  return 1
}
wait_for_client() { wait_for "JACK client $1" sh -c "jack_lsp | grep -q '^$1:'"; }

echo "== jalv under jackd (dummy driver)"
"$host_check" jalv-state "$work" >/dev/null
jackd --no-realtime -n "$server" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
pids+=($!)
wait_for "jackd" jack_lsp
# jalv's console ends at the end of its input: keep its input open until cleanup.
mkfifo "$work/jalv.in"
jalv -x -n tavrin -l "$work/state" "$uri" <"$work/jalv.in" >"$work/jalv.log" 2>&1 &
pids+=($!)
exec 3>"$work/jalv.in"
wait_for_client tavrin
jack_lsp -t tavrin | paste - - | sed 's/^/  port /'

jack_midi_dump >"$work/midi.log" 2>&1 &
pids+=($!)
wait_for_client midi-monitor
jack_connect tavrin:out midi-monitor:input
# Note 36 on for a quarter of every second.
jack_midiseq seq 48000 0 36 12000 >/dev/null 2>&1 &
pids+=($!)
wait_for_client seq
jack_connect seq:out tavrin:in
jack_rec -f "$work/out.wav" -d 2 -b 32 tavrin:audio_out_1 tavrin:audio_out_2 >/dev/null 2>&1

recorded=$(ffprobe -v error -show_entries stream=channels,sample_rate,duration -of csv=p=0 "$work/out.wav")
max=$(ffmpeg -hide_banner -nostats -i "$work/out.wav" -af volumedetect -f null - 2>&1 |
  sed -n 's/.*max_volume: \(.*\) dB/\1/p')
echo "  jack_rec recorded (rate, channels, seconds): $recorded, peak $max dB"
echo "  echoed MIDI: $(grep -m1 ' 90 24 40 ' "$work/midi.log" || true)"
echo "  pad LED lit: $(grep -m1 ' 90 24 7a ' "$work/midi.log" || true)"
grep -q ' 90 24 40 ' "$work/midi.log"
grep -q ' 90 24 7a ' "$work/midi.log"
[[ $recorded == 48000,2,* ]]
# The pad plays 0.5 x 0.85 = -7.4 dBFS.
awk -v peak="$max" 'BEGIN { exit !(peak > -8.0 && peak < -7.0) }'
echo "lv2 checks passed"
