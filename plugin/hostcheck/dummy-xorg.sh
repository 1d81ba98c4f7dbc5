# Sourced by the scripts that want an X server which reports a refresh rate the way a desktop's
# does: Xvfb reports none, so toolkits fall back to a rate of their own (JUCE: 100 Hz). This runs
# Xorg with the dummy video driver and a single 1600 x 1000 mode at 60 Hz, no input devices.
# run_on_dummy_xorg <folder for its files> <command...> runs the command with DISPLAY set to that
# server and stops the server afterwards; it returns the command's status. There is no window
# manager: only the work area one would announce is set. Xorg needs root here, or an Xorg that
# lets users start it with a configuration file of their own.
run_on_dummy_xorg() {
  local folder=$1 display="" xorg_pid status=0
  shift
  # 133.25 MHz over 2128 x 1045 pixels a frame: 59.92 frames a second, as cvt works it out.
  cat >"$folder/xorg.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
EndSection
Section "Device"
  Identifier "card"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 30-90
  VertRefresh 50-70
  Modeline "1600x1000_60" 133.25 1600 1696 1864 2128 1000 1003 1009 1045 -hsync +vsync
EndSection
Section "Screen"
  Identifier "screen"
  Device "card"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1600x1000_60"
  EndSubSection
EndSection
CONF
  for n in $(seq 140 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=:$n; break; }
  done
  [ -n "$display" ] || { echo "FAIL: no free X display number"; return 1; }
  Xorg "$display" -noreset -nolisten tcp -config "$folder/xorg.conf" -logfile "$folder/Xorg.log" \
    >"$folder/Xorg.out" 2>&1 &
  xorg_pid=$!
  for _ in $(seq 100); do
    DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break
    kill -0 "$xorg_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1; then
    echo "FAIL: Xorg with the dummy driver did not start on $display"
    tail -n 20 "$folder/Xorg.out"
    kill "$xorg_pid" 2>/dev/null || true
    wait "$xorg_pid" 2>/dev/null || true
    return 1
  fi
  # The work area a window manager announces; JUCE reads the displays' modes, and so their rate,
  # only when the root window has one.
  DISPLAY=$display xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, 1600, 1000"
  DISPLAY=$display "$@" || status=$?
  kill "$xorg_pid" 2>/dev/null || true
  wait "$xorg_pid" 2>/dev/null || true
  return "$status"
}
