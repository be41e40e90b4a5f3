# Sourced by the click tests: the program on an X display of its own (Xvfb, with openbox when
# $wm is "openbox") against velmor-sim serving a main-model sensor on the service kit's COM1,
# chosen as after Properties and OK, and the helpers that drive and watch it.
# The caller sets velmor, sim, wm, screen and shots; then start_program ARGS... starts the
# program (its traffic in $work/traffic.txt) and sets $main to its main window.
# Exit status 77 (skipped) when Xvfb, xdotool, ImageMagick or the window manager are missing.
for tool in Xvfb xdotool xwininfo convert import; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
if [ "$wm" = openbox ] && ! command -v openbox >/dev/null; then
  echo "SKIP: openbox is not installed"
  exit 77
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  # A program that does not end on SIGTERM within five seconds (a window in the middle of
  # something when a check failed) is killed, so that a failure is told, not a time-out.
  for pid in "${pids[@]}"; do
    for ((k = 0; k < 50; k++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
# A picture of the whole screen into the shots folder, when one was given: $1-$wm.png.
snap() { [ -n "$shots" ] && mkdir -p "$shots" && import -window root "$shots/$1-$wm.png" 2>/dev/null; }
fail() {
  echo "FAIL: $*" >&2
  snap failure
  echo "--- velmor:" >&2
  tail -n 20 "$work/velmor.log" >&2
  exit 1
}
# Waits up to $1 seconds for the command after it to succeed (tried again every tenth of a second).
wait_for() {
  local end=$((SECONDS + $1))
  shift
  while ((SECONDS <= end)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# A display of its own: Xvfb picks a free number and writes it once it takes connections.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
screen_w=${screen%x*} screen_h=${screen#*x}
if [ "$wm" = openbox ]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  wait_for 10 eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' || fail "openbox did not start"
fi

mkdir -p "$work/run/sim"
cd "$work/run" || exit 1
# sim_args: more options for velmor-sim (e.g. --tcp), when the caller sets them.
"$sim" --port-dir "$work/run/sim" --sensor kit=COM1,type=4 ${sim_args[@]+"${sim_args[@]}"} \
  >"$work/sim.out" 2>"$work/sim.log" &
pids+=($!)
wait_for 20 grep -sqx ready "$work/sim.out" || fail "velmor-sim did not start"
# The service kit on COM1 chosen, as after Properties and OK.
printf '\001\000\000\000\000\000\000\000\001\000\000\000\003\000\000\000''\000\000\000\000\000\000\000\000\005\000\000\000' >CommParameter.ini
printf '\001' >CommunicationMode.ini
export QT_FONT_DPI="${VELMOR_FONT_DPI:-96}"

find_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
start_program() {
  QT_QPA_PLATFORM=xcb "$velmor" --port-dir "$work/run/sim" --traffic-file "$work/traffic.txt" \
    "$@" >"$work/velmor.log" 2>&1 &
  pids+=($!)
  wait_for 20 eval 'test -n "$(find_window "^Service Software")"' || fail "the main window did not open"
  main=$(find_window '^Service Software')
}
# Keys go to the window that has the focus, as a person's would.
press_on() {
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
  xdotool key --clearmodifiers "$2"
}
lines() { wc -l <"$work/traffic.txt" 2>/dev/null || echo 0; }
# Quiet: the traffic has not grown for a second and a half (an exchange is over).
quiet() {
  local before
  before=$(lines)
  sleep 1.5
  [ "$before" -gt 0 ] && [ "$(lines)" = "$before" ]
}
# Connect and On from the keyboard: the online values are read every two seconds.
connect_and_poll() {
  press_on "$main" alt+c  # Connect
  wait_for 30 quiet || fail "Connect did not finish"
  local connected
  connected=$(lines)
  press_on "$main" alt+o  # On
  wait_for 15 eval 'test "$(lines)" -gt $((connected + 4))' || fail "On did not start the online values"
}
geometry() {  # X Y W H of a window's inside, on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}
# The screen into $work/screen.png, for the pixel counts.
shot() { import -window root "$work/screen.png" 2>/dev/null; }
# Window $1 lies whole on the screen; check_beside_main: and right of the main window when the
# screen has room there ($2 names it in the messages).
whole_on_screen() {
  local x y w h
  read -r x y w h < <(geometry "$1")
  ((x >= 0 && y >= 0 && x + w <= screen_w && y + h <= screen_h))
}
check_beside_main() {
  local x y w h mx my mw mh
  read -r x y w h < <(geometry "$1")
  read -r mx my mw mh < <(geometry "$main")
  echo "main window: $mx,$my ${mw}x$mh; $2: $x,$y ${w}x$h on $screen"
  whole_on_screen "$1" || fail "the $2 window is not whole on the screen: $x,$y ${w}x$h"
  if ((mx + mw + 8 + w + 16 <= screen_w)); then
    ((x >= mx + mw)) || fail "there is room right of the main window, but the $2 is at x $x"
  fi
}
