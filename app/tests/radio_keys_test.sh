#!/usr/bin/env bash
# Radio-button groups as a person uses them from the keyboard: the program on an X display (Xvfb,
# with or without a window manager) against velmor-sim, driven only by real key presses (xdotool).
# A group is one Tab stop, entered at its checked button; an arrow key checks the next button.
# The service history tells what OK wrote, so each check names the buttons the keys reached.
#   Display:       Tab, Tab to the arrow group (at "Left to right"), Left checks "Right to left",
#                  Tab leaves the group for "Display temperature page", Space, Return (OK);
#                  again: Tab, Tab (at "Right to left"), Right checks "Left to right".
#   Flow Settings: seven Tabs to the flow unit group, Down, Return (OK), twice: the second time
#                  the group is entered at m3/min, the unit the first time checked, not at m3/h.
#
#   radio_keys_test.sh VELMOR VELMOR_SIM none|openbox WIDTHxHEIGHT [SHOTS_DIR]
#
# Exit status 77 (skipped) when Xvfb, xdotool, ImageMagick or the window manager are missing.
set -uo pipefail
velmor=$(realpath "$1") sim=$(realpath "$2") wm=$3 screen=$4 shots=${5:-}
source "$(dirname "$0")/x_session.sh"

# The Changed column of the newest history entry.
newest_change() {
  "$velmor" history --history "$work/history.sqlite" 2>/dev/null | sed -n 2p
}
# Presses $2 in the dialog titled $1, then Return in each message box ("Velmor") the program
# shows until the dialog has closed.
press_and_answer() {
  local dialog=$1 window box
  window=$(find_window "$dialog")
  press_on "$window" "$2"
  local end=$((SECONDS + 60))
  while ((SECONDS <= end)); do
    if [ -z "$(find_window "$dialog")" ]; then
      # A confirmation that comes after the dialog closed would take the next dialog's keys.
      sleep 1
      box=$(find_window '^Velmor$')
      [ -n "$box" ] && press_on "$box" Return && sleep 0.5
      return 0
    fi
    box=$(find_window '^Velmor$')
    if [ -n "$box" ]; then
      press_on "$box" Return
      sleep 0.5
    else
      sleep 0.2
    fi
  done
  fail "the $dialog dialog did not close after $2"
}
# The dialog titled $1 itself, not the progress window of the same title that shows its reads
# (206 by 64 dialog units: the only window of these that is more than twice as wide as tall).
the_dialog() {
  local id w h
  for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
    read -r _ _ w h < <(geometry "$id")
    [ "${h:-0}" -gt 0 ] && [ $((2 * h)) -ge "${w:-0}" ] && echo "$id" && return 0
  done
  return 1
}
# Opens the dialog titled $2 by the main window's key $1 and waits until it has read the sensor.
open_dialog() {
  local title=$2
  # The main window reads the sensor again after a dialog that wrote: the key waits for that.
  wait_for 30 quiet || fail "the main window did not finish reading before $1"
  press_on "$main" "$1"
  wait_for 20 eval 'test -n "$(find_window "$title")"' || fail "$1 did not open $title"
  # The reads run under a progress window of the same title; on a busy machine the dialog may
  # take more than the traffic's quiet to show after it, and keys sent meanwhile are lost.
  wait_for 60 eval 'test -n "$(the_dialog "$title")"' || fail "$title did not show after its reads"
  wait_for 60 quiet || fail "$title did not finish reading"
  dialog=$(the_dialog "$title")
}
keys() {  # presses each key in the window $1, a moment apart
  local window=$1
  shift
  for key in "$@"; do
    press_on "$window" "$key"
    sleep 0.2
  done
}

start_program --history "$work/history.sqlite"
press_on "$main" alt+c  # Connect
wait_for 30 quiet || fail "Connect did not finish"

# --- Display: the arrow group ------------------------------------------------------------------
open_dialog alt+l '^Display setting$'
keys "$dialog" Tab Tab Left Tab space
snap display-keys
press_and_answer '^Display setting$' Return
change=$(newest_change)
echo "Display: $change"
[[ "$change" == *"Arrow for forward direction Left to right -> Right to left"* ]] ||
  fail "Tab, Tab, Left did not check Right to left: $change"
[[ "$change" == *"Display temperature page yes -> no"* ]] ||
  fail "Tab after the arrow group did not reach Display temperature page: $change"

open_dialog alt+l '^Display setting$'
keys "$dialog" Tab Tab Right
press_and_answer '^Display setting$' Return
change=$(newest_change)
echo "Display: $change"
[[ "$change" == *"Arrow for forward direction Right to left -> Left to right"* ]] ||
  fail "Tab, Tab, Right did not check Left to right: $change"

# --- Flow Settings: the flow unit group ----------------------------------------------------------
# From the reference condition the dialog opens at: pipe diameter, filter grade, user slope,
# cut-off, temperature coefficient, temperature compensation, then the flow unit group.
for step in "Nm3/h -> Nm3/min" "Nm3/min -> Nl/min"; do
  open_dialog alt+f '^Flow settings$'
  keys "$dialog" Tab Tab Tab Tab Tab Tab Tab Down
  snap "flow-keys-${step%% *}"
  press_and_answer '^Flow settings$' Return
  change=$(newest_change)
  echo "Flow settings: $change"
  [[ "$change" == *"Flow unit $step"* ]] || fail "Tab to the flow units and Down did not change $step: $change"
done
echo "PASS ($wm, $screen)"
