#!/usr/bin/env bash
# Our own windows as a person uses them: the program on an X display (Xvfb, with or without a
# window manager) against velmor-sim, driven only by real key presses and mouse clicks (xdotool).
#   Byte traffic: opens beside the main window, its lines in two colours, made larger by the user,
#                 its Close button found at its new place;
#   History:      an entry of a Display write, "Show unchanged fields" clicked shows more rows,
#                 made larger, closed by its Close button;
#   About:        a click on its button, and Alt+1, open the About box;
#   Trend:        Open recording... (Alt+O) opens a recorded CSV in a window of its own;
#   velmor trend FILE.csv: the same window alone, a damaged file refused with a message.
#
#   own_windows_clicks_test.sh VELMOR VELMOR_SIM none|openbox WIDTHxHEIGHT [SHOTS_DIR]
#
# VELMOR_FONT_DPI (default 96) renders the program at another font resolution.
# Exit status 77 (skipped) when Xvfb, xdotool, ImageMagick or the window manager are missing.
set -uo pipefail
velmor=$(realpath "$1") sim=$(realpath "$2") wm=$3 screen=$4 shots=${5:-}
source "$(dirname "$0")/x_session.sh"
# Times in UTC, so the recording below is written and shown alike.
export TZ=UTC0

# A history entry to look at: the display's contrast written in a scripted session.
printf '%s\n' 'click 1007' 'wait 6000' 'click 1012' 'type 1004 33' 'click 1' 'wait 1000' 'click 1007' 'wait 1500' 'quit' >write.txt
"$velmor" --port-dir "$work/run/sim" --history "$work/history.sqlite" --script write.txt \
  >"$work/script.log" 2>&1 || fail "the scripted Display write failed: $(tail -n 5 "$work/script.log")"

# Last night's recording, an hour at 10 s, one poll failed.
{
  printf 'Description,night\r\nSerial number,123456\r\nDevice name,Boiler\r\nInterval,00:00:10\r\n'
  printf 'Local time,Seconds since start,Flow rate [m3/h],Velocity [m/s],Flow direction,Status\r\n'
  start=1797123720
  for ((i = 0; i < 360; i++)); do
    printf -v t '%(%Y-%m-%dT%H:%M:%S)T' $((start + 10 * i))
    if ((i == 120)); then
      printf '%s+00:00,%d.0,,,,poll failed\r\n' "$t" $((10 * i))
    else
      printf '%s+00:00,%d.0,%d.%02d,3.50,Standard,ok\r\n' "$t" $((10 * i)) $((100 + i % 13)) $((i % 100))
    fi
  done
} >night.csv
printf 'Some,other,table\r\n1,2,3\r\n' >other.csv

# Pixels within 30 of the colour $1 ("R G B") in the rectangle $2 ("WxH+X+Y") of the last shot.
count_colour() {
  convert "$work/screen.png" -crop "$2" +repage txt:- 2>/dev/null |
    awk -v want="$1" -F'[,:() ]+' 'BEGIN {split(want, c, " "); n = 0}
      NR > 1 {d = 0; for (i = 1; i <= 3; i++) {e = $(i + 2) - c[i]; if (e < 0) e = -e; if (e > d) d = e}
              if (d <= 30) n++} END {print n}'
}
# Window $1 (called $2), laid out $3 x $4 dialog units, is made larger by the user (a drag of its
# edge does the same): its Close button keeps to the bottom-right corner (its middle 33 units from
# the right, 15 from the bottom), where a click finds it and closes the window (named $5).
grow_and_close() {
  local x y w h ux uy
  read -r x y w h < <(geometry "$1")
  ux=$((w * 100 / $3)) uy=$((h * 100 / $4))  # pixels per 100 dialog units
  xdotool windowsize "$1" $((w + 300)) $((h + 200))
  local window=$1
  wait_for 5 eval 'read -r _ _ nw nh < <(geometry "$window"); ((nw >= w + 250 && nh >= h + 150))' ||
    fail "the $2 window could not be made larger"
  read -r x y w h < <(geometry "$1")
  sleep 0.5
  snap "$2-larger"
  xdotool mousemove --window "$1" $((w - 33 * ux / 100)) $((h - 15 * uy / 100)) click 1
  local title=$5
  wait_for 5 eval 'test -z "$(find_window "$title")"' ||
    fail "a click on Close at the corner of the larger $2 window did not close it"
}
# Dark pixels (text) in the rectangle $1 of the last shot.
count_dark() {
  convert "$work/screen.png" -crop "$1" +repage -colorspace Gray -threshold 45% -negate \
    -format '%[fx:round(mean*w*h)]' info: 2>/dev/null
}

start_program --history "$work/history.sqlite"
connect_and_poll

# --- Byte traffic -----------------------------------------------------------------------------
press_on "$main" alt+b
wait_for 10 eval 'test -n "$(find_window "^Traffic$")"' || fail "Alt+B did not open the traffic window"
traffic=$(find_window '^Traffic$')
sleep 1
check_beside_main "$traffic" traffic
read -r tx ty tw th < <(geometry "$traffic")
kSent='31 78 158' kReceived='27 110 42'
wait_for 5 eval 'shot; test "$(count_colour "$kSent" "${tw}x${th}+${tx}+${ty}")" -gt 30' ||
  fail "no request is shown in the requests' colour"
test "$(count_colour "$kReceived" "${tw}x${th}+${tx}+${ty}")" -gt 30 ||
  fail "no reply is shown in the replies' colour"
snap traffic
grow_and_close "$traffic" traffic 440 272 '^Traffic$'

# --- History ----------------------------------------------------------------------------------
press_on "$main" alt+i
wait_for 10 eval 'test -n "$(find_window "^Service history$")"' || fail "Alt+I did not open the history"
history=$(find_window '^Service history$')
sleep 1
read -r hx hy hw hh < <(geometry "$history")
whole_on_screen "$history" || fail "the history window is not whole on the screen"
ux=$((hw * 100 / 440)) uy=$((hh * 100 / 300))
fields="$((424 * ux / 100))x$((100 * uy / 100))+$((hx + 8 * ux / 100))+$((hy + 150 * uy / 100))"
shot
changed_only=$(count_dark "$fields")
snap history
xdotool mousemove --window "$history" $((hw - 133 * ux / 100)) $((137 * uy / 100)) click 1
wait_for 5 eval 'shot; test "$(count_dark "$fields")" -gt $((changed_only * 2))' ||
  fail "a click on Show unchanged fields did not show them ($changed_only dark pixels before)"
snap history-all
grow_and_close "$history" history 440 300 '^Service history$'

# --- About, by a click on its button right of Copy, and by Alt+1 --------------------------------
read -r mx my mw mh < <(geometry "$main")
xdotool mousemove --window "$main" $((mw * 872 / 1000)) $((mh * 633 / 1000)) click 1
wait_for 5 eval 'test -n "$(find_window "^About Velmor$")"' || fail "a click on About did not open the About box"
snap about
press_on "$(find_window '^About Velmor$')" Return
wait_for 5 eval 'test -z "$(find_window "^About Velmor$")"' || fail "Return did not close the About box"
press_on "$main" alt+1
wait_for 5 eval 'test -n "$(find_window "^About Velmor$")"' || fail "Alt+1 did not open the About box"
press_on "$(find_window '^About Velmor$')" Return
wait_for 5 eval 'test -z "$(find_window "^About Velmor$")"' || fail "Return did not close the About box"

# --- a recording in the trend window --------------------------------------------------------------
press_on "$main" alt+e
wait_for 10 eval 'test -n "$(find_window "^Trend - ")"' || fail "the trend window did not open"
trend=$(find_window '^Trend - ')
sleep 1
press_on "$trend" alt+o
wait_for 10 eval 'test -n "$(find_window "^Open recording")"' || fail "Alt+O did not open the file chooser"
sleep 0.5
xdotool type --delay 20 "$work/run/night.csv"
xdotool key Return
wait_for 10 eval 'test -n "$(find_window "^Recording night.csv")"' || fail "the recording did not open"
recording=$(find_window '^Recording night.csv')
sleep 1
whole_on_screen "$recording" || fail "the recording's window is not whole on the screen"
read -r rx ry rw rh < <(geometry "$recording")
shot
test "$(count_colour '0 90 200' "${rw}x${rh}+${rx}+${ry}")" -gt $((rw / 3)) ||
  fail "the recording's flow is not drawn"
snap recording
press_on "$recording" Escape
wait_for 5 eval 'test -z "$(find_window "^Recording night.csv")"' || fail "Escape did not close the recording"
press_on "$trend" Escape

# --- velmor trend FILE.csv ----------------------------------------------------------------------
QT_QPA_PLATFORM=xcb "$velmor" trend other.csv >"$work/trend-other.log" 2>&1
rc=$?
((rc == 1)) || fail "velmor trend of a file that is no recording ended with $rc"
grep -q "other.csv is not a recording of this program" "$work/trend-other.log" ||
  fail "velmor trend did not say why: $(cat "$work/trend-other.log")"
QT_QPA_PLATFORM=xcb "$velmor" trend night.csv >"$work/trend.log" 2>&1 &
trend_pid=$!
pids+=($trend_pid)
wait_for 10 eval 'test -n "$(xdotool search --onlyvisible --pid $trend_pid --name "^Recording night.csv" 2>/dev/null)"' ||
  fail "velmor trend night.csv opened no window"
alone=$(xdotool search --onlyvisible --pid $trend_pid --name "^Recording night.csv" | head -n1)
whole_on_screen "$alone" || fail "velmor trend's window is not whole on the screen"
snap trend-command
press_on "$alone" Escape
wait_for 5 eval '! kill -0 $trend_pid 2>/dev/null' || fail "velmor trend did not end when its window closed"
wait $trend_pid
rc=$?
((rc == 0)) || fail "velmor trend ended with $rc"
echo "PASS ($wm, $screen)"
