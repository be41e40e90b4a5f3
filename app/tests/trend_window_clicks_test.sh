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
source "$(dirname "$0")/x_session.sh"
start_program
connect_and_poll
press_on "$main" alt+e  # Trend
wait_for 10 eval 'test -n "$(find_window "^Trend - ")"' || fail "the trend window did not open"
trend=$(find_window '^Trend - ')
sleep 1

# --- where it opened --------------------------------------------------------------------------
check_beside_main "$trend" trend
read -r tx ty tw th < <(geometry "$trend")

# --- what the screen shows, by colour -----------------------------------------------------------
# Pixels of one colour (each channel within 30, as smoothed text is lighter) in the trend window's
# area of the screen, as "x y" lines relative to the window: what is seen, so a window in front of
# the trend hides them.
pixels_of() {
  convert "$work/screen.png" -crop "${tw}x${th}+${tx}+${ty}" +repage txt:- 2>/dev/null |
    awk -v want="$1" -F'[,:() ]+' 'BEGIN {split(want, c, " ")}
      NR > 1 {d = 0; for (i = 1; i <= 3; i++) {e = $(i + 2) - c[i]; if (e < 0) e = -e; if (e > d) d = e}
              if (d <= 30) print $1, $2}'
}
kVelocity='0 150 60'  # the velocity's colour, in its check box and its line
kPaused='180 0 0'     # "Paused" over the plot

shot
snap opened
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
snap paused

# --- the pointer readout follows the mouse over the plot -----------------------------------------
xdotool mousemove --window "$trend" $((plot_right / 2)) $((th / 2))
sleep 0.5
snap readout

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
