# Sourced by the scripts that run the Standalone app with its audio on a dummy JACK server.
# start_dummy_jack <server name> <log file> starts the server and waits until it answers;
# stop_dummy_jack stops it again, and its semaphores go with it, or a later run with the same
# client names would hang on them. A fixed server name: JACK keeps a registry of server names in
# shared memory, and names that change with every run would fill it.
jackd_pid=""

start_dummy_jack() {
  export JACK_DEFAULT_SERVER=$1 JACK_NO_AUDIO_RESERVATION=1
  jackd --no-realtime -n "$1" -d dummy -r 48000 -p 512 >"$2" 2>&1 &
  jackd_pid=$!
  for _ in $(seq 300); do
    jack_lsp >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  echo "FAIL: jackd did not start"
  cat "$2"
  return 1
}

stop_dummy_jack() {
  if [ -n "$jackd_pid" ]; then
    kill "$jackd_pid" 2>/dev/null || true
    wait "$jackd_pid" 2>/dev/null || true
  fi
  rm -f /dev/shm/jack_sem.*_"${JACK_DEFAULT_SERVER:-}"_*
}
