#!/usr/bin/env bash
# Runs the Standalone application on a virtual X display, waits for its window, screenshots it
# twice a second apart, asks it to close as a window manager would, and checks that it quits by
# itself in time with status 0.
#   run-standalone.sh silent|signal <standalone binary> <close-window tool> <test-signal tool> <screenshot prefix>
#
# The application gets a home folder of its own, so it starts from no saved settings and leaves
# the user's alone, and an ALSA configuration of its own, so its device scan sees only the devices
# the run defines: the machine's ALSA plug-ins (JACK's, PulseAudio's) are never opened.
#   silent: no sound device at all, as on a build machine. Nothing feeds the display, so its
#           spectrum area must be the same in both screenshots; that makes the signal run's
#           difference mean something. Then a click into the window and the B key must bypass,
#           shown on a third screenshot.
#   signal: the default ALSA device reads its capture samples from a pipe that the test-signal tool
#           fills in real time, and discards what is played; the input is not muted. The display
#           spectrum area must differ between the two screenshots.
# Writes <prefix>-1.png and <prefix>-2.png, and in the silent run <prefix>-3.png.
set -euo pipefail

if [ "${1:-}" != "--inner" ]; then
    exec "$(dirname "$0")/../support/with-virtual-display.sh" "$0" --inner "$@"
fi
shift
mode="$1" app="$2" closer="$3" signal="$4" prefix="$5"
# Generous: a sanitised build on a machine busy with parallel tests paints slowly, and a close
# request waits behind the paints already queued (seen up to half a minute under TSan).
startup_limit=60 quit_limit=60
canvas_width=780 canvas_height=450
# The part of the display below its 0 dB line and above its captions, on the canvas (x, y, width,
# height): the spectra show there, while the band curves, flat at 0 dB with no audio, and their
# trails stay above it. The number of trails follows the measured paint time, so with no audio
# the upper part still changes on a loaded machine.
spectrum_box=(13 186 754 173)

# The app never checks for leaks, whatever the caller asks (the last setting of an option wins;
# the caller's other options stay): at exit the X11 libraries and the audio libraries the device
# scan opens, JACK's client among them, report leaks of their own. In-process tests keep theirs.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
mkdir -p "$(dirname "$prefix")"
rm -f "$prefix"-*.png "$prefix"-diff.png
log="$prefix.log"

home=$(mktemp -d)
app_pid="" signal_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2> /dev/null || true
    [ -n "$signal_pid" ] && kill "$signal_pid" 2> /dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    cat "$log" >&2 || true
    exit 1
}

export HOME="$home"
# In place of the machine's alsa.conf, which would also load every plug-in in its conf.d.
export ALSA_CONFIG_PATH="$home/alsa.conf"
echo "# No sound devices." > "$ALSA_CONFIG_PATH"
if [ "$mode" = signal ]; then
    mkdir -p "$home/.config"
    mkfifo "$home/signal.pipe"
    cat > "$ALSA_CONFIG_PATH" << EOF
pcm.!default {
    type asym
    playback.pcm "discard"
    capture.pcm "testSignal"
}
pcm.discard { type null }
# The plug converts whatever the application asks for from what the pipe carries.
pcm.testSignal {
    type plug
    slave { pcm "testSignalPipe"; format FLOAT_LE; rate 48000; channels 2 }
}
pcm.testSignalPipe {
    type file
    slave.pcm "discard"
    file "/dev/null"
    infile "$home/signal.pipe"
    format "raw"
}
EOF
    cat > "$home/.config/Kavella EQ.settings" << EOF
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
EOF
    "$signal" "$home/signal.pipe" &
    signal_pid=$!
fi

"$app" > "$log" 2>&1 &
app_pid=$!

# The application's top-level window, titled with the product name, once it has grown from the
# size it is mapped at to hold the editor.
window="" width=0 height=0
for ((i = 0; i < startup_limit * 10; ++i)); do
    kill -0 "$app_pid" 2> /dev/null || fail "the application exited during start-up"
    window=$(xwininfo -root -children 2> /dev/null | awk '/"Kavella EQ"/ { print $1; exit }')
    if [ -n "$window" ]; then
        read -r width height < <(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
        [ "$width" -ge "$canvas_width" ] && [ "$height" -ge "$canvas_height" ] && break
    fi
    sleep 0.1
done
[ -n "$window" ] || fail "no window within ${startup_limit}s"
echo "window $window, ${width}x${height}"
# The editor sits at its opening size at the bottom of the window, inside an even border.
border=$(( (width - canvas_width) / 2 ))
top=$(( height - border - canvas_height ))
[ "$border" -ge 0 ] && [ "$top" -ge 0 ] || fail "the window is smaller than the editor's ${canvas_width}x${canvas_height}"

crop="${spectrum_box[2]}x${spectrum_box[3]}+$((border + spectrum_box[0]))+$((top + spectrum_box[1]))"
area=$((spectrum_box[2] * spectrum_box[3]))
# Pixels of the spectrum area that differ between two screenshots.
changed_pixels() { compare -metric AE "$1[$crop]" "$2[$crop]" "$3" 2>&1 > /dev/null || true; }
# True when a count is above 1 % of the spectrum area.
changed_enough() { awk -v n="$1" -v a="$area" 'BEGIN { exit !(n + 0 > 0.01 * a) }'; }

sleep 2  # timer ticks, and for the signal a few analyser frames
import -window "$window" "$prefix-1.png"
if [ "$mode" = silent ]; then
    # A sanitised build on a loaded machine can take longer than that to paint its first frames:
    # the first screenshot is retaken until the display has settled, within the start-up limit.
    # A display that keeps moving never settles, and the comparison below still fails it.
    for ((attempt = 0; attempt < startup_limit * 2; ++attempt)); do
        sleep 0.5
        import -window "$window" "$prefix-settled.png"
        settled=$(changed_pixels "$prefix-1.png" "$prefix-settled.png" null:)
        mv "$prefix-settled.png" "$prefix-1.png"
        [ "$settled" = 0 ] && break
    done
fi
spread=$(convert "$prefix-1.png" -colorspace Gray -format "%[fx:standard_deviation]" info:)
echo "screenshot $prefix-1.png, grey spread $spread"
awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }' || fail "the screenshot is blank"

# A second screenshot a second later; with the signal, retaken while a loaded machine is slow to
# start the audio.
for ((attempt = 0; attempt < 5; ++attempt)); do
    sleep 1
    import -window "$window" "$prefix-2.png"
    changed=$(changed_pixels "$prefix-1.png" "$prefix-2.png" "$prefix-diff.png")
    [ "$mode" = signal ] && ! changed_enough "$changed" || break
done
echo "spectrum pixels changed between the screenshots: $changed of $area"
case "$mode" in
    silent) [ "$changed" = 0 ] || fail "the display changed with no audio" ;;
    signal) changed_enough "$changed" || fail "the display did not follow the test signal" ;;
    *) fail "unknown mode $mode" ;;
esac

if [ "$mode" = silent ]; then
    # A user clicks into the window, on the picture away from any control, and presses the plain
    # B key: bypass, which the display shows over its whole area.
    read -r left_x top_y < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }')
    xdotool mousemove $((left_x + border + 100)) $((top_y + top + 20)) click 1
    sleep 0.3
    xdotool key b
    for ((attempt = 0; attempt < 5; ++attempt)); do
        sleep 1
        import -window "$window" "$prefix-3.png"
        changed=$(changed_pixels "$prefix-2.png" "$prefix-3.png" "$prefix-diff-key.png")
        changed_enough "$changed" && break
    done
    echo "spectrum pixels changed by the B key: $changed"
    changed_enough "$changed" || fail "the B key did not bypass"
fi

"$closer" "$window" || fail "could not send the close request"
for ((i = 0; i < quit_limit * 10; ++i)); do
    if ! kill -0 "$app_pid" 2> /dev/null; then
        wait "$app_pid" && status=0 || status=$?
        app_pid=""
        [ "$status" -eq 0 ] || fail "exit status $status"
        echo "quit cleanly after the close request"
        exit 0
    fi
    sleep 0.1
done
fail "still running ${quit_limit}s after the close request"
