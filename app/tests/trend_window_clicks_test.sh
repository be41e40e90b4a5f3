#!/usr/bin/env bash
# The trend window as a person uses it: the program on an X display (Xvfb, with or without a window
# manager) against velmor-sim, driven only by real key presses and mouse clicks (xdotool).
# Connect, On and Trend from the keyboard; then, on the trend window: where it opened, a click on
# a value's check box draws that value, a click on Pause shows "Paused", Export PNG from the
# keyboard writes the picture, Escape closes it.
#
#   trend_window_clicks_test.sh VELMOR VELMOR_SIM none|openbox WIDTHxHEIGHT [SHOTS_DIR]
#
# VELMOR_FONT_DPI (default 96) renders the program at another font resolution.
# Exit status 77 (skipped) when Xvfb, xdotool, ImageMagick or the window manager are missing.
set -uo pipefail
velmor=$(realpath "$1") sim=$(realpath "$2") wm=$3 screen=$4 shots=${5:-}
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
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -n "$shots" ] && mkdir -p "$shots" && import -window root "$shots/failure-$wm.png" 2>/dev/null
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
"$sim" --port-dir "$work/run/sim" --sensor kit=COM1,type=4 >"$work/sim.out" 2>"$work/sim.log" &
pids+=($!)
wait_for 20 grep -sqx ready "$work/sim.out" || fail "velmor-sim did not start"
# The service kit on COM1 chosen, as after Properties and OK.
printf '\001\000\000\000\000\000\000\000\001\000\000\000\003\000\000\000''\000\000\000\000\000\000\000\000\005\000\000\000' >CommParameter.ini
printf '\001' >CommunicationMode.ini
QT_QPA_PLATFORM=xcb QT_FONT_DPI="${VELMOR_FONT_DPI:-96}" "$velmor" --port-dir "$work/run/sim" \
  --traffic-file "$work/traffic.txt" >"$work/velmor.log" 2>&1 &
pids+=($!)

find_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
wait_for 20 eval 'test -n "$(find_window "^Service Software")"' || fail "the main window did not open"
main=$(find_window '^Service Software')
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

press_on "$main" alt+c  # Connect
wait_for 30 quiet || fail "Connect did not finish"
connected=$(lines)
press_on "$main" alt+o  # On: a poll every two seconds
wait_for 15 eval 'test "$(lines)" -gt $((connected + 4))' || fail "On did not start the online values"
press_on "$main" alt+e  # Trend
wait_for 10 eval 'test -n "$(find_window "^Trend - ")"' || fail "the trend window did not open"
trend=$(find_window '^Trend - ')
sleep 1

# --- where it opened --------------------------------------------------------------------------
geometry() {  # X Y W H of a window's inside, on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}
read -r tx ty tw th < <(geometry "$trend")
read -r mx my mw mh < <(geometry "$main")
echo "main window: $mx,$my ${mw}x$mh; trend: $tx,$ty ${tw}x$th on ${screen}"
((tx >= 0 && ty >= 0 && tx + tw <= screen_w && ty + th <= screen_h)) ||
  fail "the trend window is not whole on the screen: $tx,$ty ${tw}x$th"
if ((mx + mw + 8 + tw + 16 <= screen_w)); then
  ((tx >= mx + mw)) || fail "there is room right of the main window, but the trend is at x $tx"
fi

# --- what the screen shows, by colour -----------------------------------------------------------
# Pixels of one colour (each channel within 30, as smoothed text is lighter) in the trend window's
# area of the screen, as "x y" lines relative to the window: what is seen, so a window in front of
# the trend hides them.
shot() { import -window root "$work/screen.png" 2>/dev/null; }
pixels_of() {
  convert "$work/screen.png" -crop "${tw}x${th}+${tx}+${ty}" +repage txt:- 2>/dev/null |
    awk -v want="$1" -F'[,:() ]+' 'BEGIN {split(want, c, " ")}
      NR > 1 {d = 0; for (i = 1; i <= 3; i++) {e = $(i + 2) - c[i]; if (e < 0) e = -e; if (e > d) d = e}
              if (d <= 30) print $1, $2}'
}
kVelocity='0 150 60'  # the velocity's colour, in its check box and its line
kPaused='180 0 0'     # "Paused" over the plot

shot
[ -n "$shots" ] && mkdir -p "$shots" && cp "$work/screen.png" "$shots/opened-$wm.png"
# The check box of the velocity: the left end of its coloured label, right of the plot.
read -r bx by < <(pixels_of "$kVelocity" | sort -n -k1,1 | head -n1)
[ -n "${bx:-}" ] || fail "the velocity's check box is not seen (another window over the trend?)"
plot_right=$((bx - 30))
count_left_of() { awk -v r="$1" '$1 < r' | wc -l; }
before=$(pixels_of "$kVelocity" | count_left_of "$plot_right")

# --- a click on the check box draws the velocity ------------------------------------------------
xdotool mousemove --window "$trend" $((bx + 2)) "$by" click 1
wait_for 5 eval 'shot; test "$(pixels_of "$kVelocity" | count_left_of "$plot_right")" -gt $((before + 20))' ||
  fail "a click on the velocity's check box did not draw the velocity"

# --- a click on Pause (left end of the row under the plot) shows "Paused" ------------------------
[ -z "$(pixels_of "$kPaused")" ] || fail "\"Paused\" is shown before Pause was clicked"
xdotool mousemove --window "$trend" 24 $((th - 22)) click 1
wait_for 5 eval 'shot; test -n "$(pixels_of "$kPaused")"' || fail "a click on Pause did not pause"
[ -n "$shots" ] && cp "$work/screen.png" "$shots/paused-$wm.png"

# --- the pointer readout follows the mouse over the plot -----------------------------------------
xdotool mousemove --window "$trend" $((plot_right / 2)) $((th / 2))
sleep 0.5
shot
[ -n "$shots" ] && cp "$work/screen.png" "$shots/readout-$wm.png"

# --- Export PNG from the keyboard ---------------------------------------------------------------
press_on "$trend" alt+e
wait_for 10 eval 'test -n "$(find_window "^Export trend")"' || fail "Alt+E did not open the export dialog"
sleep 0.5
xdotool type --delay 20 "$work/exported.png"
xdotool key Return
wait_for 10 test -s "$work/exported.png" || fail "Export PNG wrote no file"
[ "$(head -c 8 "$work/exported.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  fail "the exported file is not a PNG picture"

# --- Escape closes it -------------------------------------------------------------------------
press_on "$trend" Escape
wait_for 5 eval 'test -z "$(find_window "^Trend - ")"' || fail "Escape did not close the trend window"
echo "PASS ($wm, $screen)"
