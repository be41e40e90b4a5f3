# A serial device server's port chosen the way a person does it, on an X display of its own (Xvfb,
# with or without a window manager), against velmor-sim serving the service kit's COM1 also on a
# loopback TCP port in RFC 2217 mode: a click on Properties, a click on "Network port...", host
# and port typed, Return, Return, then Connect from the keyboard. The simulator must see the
# program set the remote line, and the connect must read the sensor over that port.
# Arguments: VELMOR VELMOR-SIM WM SCREEN [SHOTS]. Exit status 77 (skipped) as x_session.sh says.
set -uo pipefail
velmor=$(realpath "$1") sim=$(realpath "$2") wm=$3 screen=$4 shots=${5:-}
tcp_port=$((20000 + RANDOM % 20000))
sim_args=(--tcp "COM1=127.0.0.1:$tcp_port,rfc2217")
source "$(dirname "$0")/x_session.sh"

# Without --port-dir: the COM names come from the user's mapping file, where the choice goes.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
QT_QPA_PLATFORM=xcb "$velmor" --traffic-file "$work/traffic.txt" >"$work/velmor.log" 2>&1 &
pids+=($!)
wait_for 20 eval 'test -n "$(find_window "^Service Software")"' || fail "the main window did not open"
main=$(find_window '^Service Software')
read -r _ _ mw mh < <(geometry "$main")
# Properties: the second button of the lower rows (dialog units: 101..191 of 480, 308..323 of 346).
xdotool mousemove --window "$main" $((mw * 146 / 480)) $((mh * 315 / 346)) click 1
wait_for 10 eval 'test -n "$(find_window "^Communication properties$")"' ||
  fail "a click on Properties did not open it"
props=$(find_window '^Communication properties$')
read -r _ _ pw ph < <(geometry "$props")
# "Network port...": dialog units 196..260 of 360, 91..105 of 232.
xdotool mousemove --window "$props" $((pw * 228 / 360)) $((ph * 98 / 232)) click 1
wait_for 10 eval 'test -n "$(find_window "^Network port$")"' ||
  fail "a click on Network port... did not open its dialog"
snap network-port-dialog
net=$(find_window '^Network port$')
xdotool windowactivate --sync "$net" 2>/dev/null || xdotool windowfocus --sync "$net"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "127.0.0.1"
xdotool key Tab ctrl+a
xdotool type --delay 20 "$tcp_port"
xdotool key Return
wait_for 10 eval 'test -z "$(find_window "^Network port$")"' || fail "Return did not close Network port"
wait_for 5 eval 'test -n "$(find_window "^Communication properties$")"' ||
  fail "the properties dialog closed with the network port dialog"
snap properties-with-network-port
press_on "$props" Return
wait_for 10 eval 'test -z "$(find_window "^Communication properties$")"' || fail "Return did not close Properties"

press_on "$main" alt+c  # Connect
wait_for 40 quiet || fail "Connect did not finish"
grep -q "tcp COM1: line set to" "$work/sim.log" ||
  fail "the simulator saw no line settings over RFC 2217: $(tail -n 5 "$work/sim.log")"
# The identity read over the network port: the request for the software version and its reply.
grep -q "service-kit < 3E 4C 55" "$work/traffic.txt" || fail "no identity reply in the traffic"
grep -qs "rfc2217://127.0.0.1:$tcp_port" "$work/run/VelmorConnection.conf" ||
  fail "the network port was not stored beside the COM names"
echo "PASS ($wm, $screen)"
