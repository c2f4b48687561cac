#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and returns the command's status.
#   with-virtual-display.sh <command> [arguments...]
#
# Any number of these can start at once, from parallel tests or other builds on the machine;
# xvfb-run -a races there.
#
# There is no window manager. JUCE only looks the window-manager atoms up, never creates them, and
# without them its windows ignore close requests and its window code sends X requests naming atom 0;
# such a failed request ends a process whose error handler is Xlib's own, as a host's is once a
# plug-in's JUCE copy has put back the handler it found. So they are created here, as a window
# manager would: setting a root-window property of each name interns it, and the atom stays when
# the property is removed again; -noreset keeps it after xprop disconnects.
set -euo pipefail

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2> /dev/null || true
        wait "$xvfb_pid" 2> /dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Display numbers from 100 up: JUCE connects to :0 when DISPLAY is unset, so the headless tests
# running beside these must not find a server there. Xvfb takes a number through an exclusive lock
# file and exits at once when it is taken, so parallel starts cannot end on the same display; it
# writes the number to -displayfd once it accepts connections.
started=""
for ((number = 100; number < 200; ++number)); do
    [ -z "$started" ] || break
    : > "$work/display"
    Xvfb ":$number" -displayfd 3 -screen 0 1280x800x24 -noreset -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
    xvfb_pid=$!
    for ((i = 0; i < 200; ++i)); do
        if [ -s "$work/display" ]; then
            started=yes
            break
        fi
        kill -0 "$xvfb_pid" 2> /dev/null || break
        sleep 0.05
    done
    if [ -z "$started" ]; then
        kill "$xvfb_pid" 2> /dev/null || true
        wait "$xvfb_pid" 2> /dev/null || true
        xvfb_pid=""
    fi
done
if [ -z "$started" ]; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi

export DISPLAY=":$(head -n 1 "$work/display")"
for atom in WM_PROTOCOLS WM_DELETE_WINDOW WM_TAKE_FOCUS WM_STATE WM_CHANGE_STATE _NET_WM_PING \
            _NET_WM_STATE _NET_WM_STATE_HIDDEN _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL; do
    xprop -root -f "$atom" 32c -set "$atom" 0
    xprop -root -remove "$atom"
done
status=0
"$@" || status=$?
exit "$status"
