#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and returns the command's status.
#   with-virtual-display.sh <command> [arguments...]
#
# Xvfb picks a free display number itself (-displayfd), so any number of these can start at once,
# from parallel tests or from other builds on the machine; xvfb-run -a races there. -noreset keeps
# atoms that a helper creates before the application connects.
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

Xvfb -displayfd 3 -screen 0 1280x800x24 -noreset -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!

# Xvfb writes the number once it accepts connections.
for ((i = 0; i < 200; ++i)); do
    [ -s "$work/display" ] && break
    if ! kill -0 "$xvfb_pid" 2> /dev/null; then
        echo "Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.05
done
[ -s "$work/display" ] || { echo "Xvfb gave no display within 10 s" >&2; exit 1; }

export DISPLAY=":$(head -n 1 "$work/display")"
status=0
"$@" || status=$?
exit "$status"
