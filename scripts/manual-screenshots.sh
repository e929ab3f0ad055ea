#!/bin/sh
# usage: scripts/manual-screenshots.sh [build folder]
# Takes the pictures of docs/manual/images/ from the real program: jorvel runs
# in a private X server (Xvfb) with the sample waveforms and the instrument
# simulator on a pseudo-terminal, xdotool works the mouse and keys, and
# ImageMagick's import grabs the screen. The clicks are placed for the window
# at 900 x 600 with the fonts scripts/setup.sh --tests installs; look at every picture
# after a change to the window's layout.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
images=$top/docs/manual/images

if [ "${JORVEL_SHOTS_INSIDE:-}" != 1 ]; then
    for tool in xvfb-run xdotool import; do
        command -v $tool >/dev/null || { echo "manual-screenshots: $tool is missing (scripts/setup.sh --tests installs it)" >&2; exit 1; }
    done
    [ -x "$build/jorvel" ] && [ -x "$build/tools/jvsim/jvsim" ] ||
        { echo "manual-screenshots: build jorvel and jvsim in $build first" >&2; exit 1; }
    JORVEL_SHOTS_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build"
fi

# A fixed folder, so the port's name in the pictures stays the same.
work=/tmp/jorvel-manual
rm -rf "$work"
mkdir -p "$work" "$images"
export XDG_CONFIG_HOME=$work/config

mkfifo "$work/sim-in"
sleep 100000 >"$work/sim-in" &
holder=$!
"$build/tools/jvsim/jvsim" --fast --link "$work/instrument" <"$work/sim-in" >"$work/sim.log" 2>&1 &
sim=$!
program=
cleanup() {
    [ -n "$program" ] && kill "$program" 2>/dev/null
    kill "$sim" "$holder" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
i=0
while [ ! -e "$work/instrument" ]; do
    i=$((i + 1)); [ $i -lt 50 ] || { echo "manual-screenshots: jvsim did not start" >&2; exit 1; }
    sleep 0.1
done

cd "$top/samples"
"$build/jorvel" --port "$work/instrument" short-135m.jvd open-420m.jvd resistive-880m.jvd &
program=$!
i=0
until main=$(xdotool search --onlyvisible --name '^Jorvel Interface$' 2>/dev/null | head -n 1) && [ -n "$main" ]; do
    i=$((i + 1)); [ $i -lt 100 ] || { echo "manual-screenshots: no window" >&2; exit 1; }
    sleep 0.1
done
xdotool windowmove "$main" 0 0 windowsize "$main" 900 600
sleep 1.5

# A click as a hand makes it: the press is handled before the release comes.
click() { xdotool mousemove "$1" "$2" mousedown "${3:-1}"; sleep 0.25; xdotool mouseup "${3:-1}"; sleep 0.5; }
screen() { import -window root -crop "$1" +repage "$images/$2"; echo "manual-screenshots: $2"; }
# The one visible window of the program besides the main window: a dialog or box.
dialog() {
    for w in $(xdotool search --onlyvisible --class jorvel); do
        [ "$w" = "$main" ] || { echo "$w"; return; }
    done
}
window() { import -window "$1" "$images/$2"; echo "manual-screenshots: $2"; }

# The first picture measures the waveform its title names: the resistive
# short, opened last, with its own Vp. A press on the Fault Type label makes
# the window the active one; a right press on the short's reflection at
# sample 300 selects it, and Reset Cursors in its menu redraws it thicker.
click 552 521
click 441 280 3
click 512 419                    # Reset Cursors
click 117 10; click 143 84       # Settings > Reset Vp
screen 900x600+0+0 window.png

click 20 10                      # File
screen 300x200+0+0 file-menu.png
xdotool key Escape; sleep 0.3

click 117 10                     # Settings
click 182 34                     # Communications Port
screen 560x100+0+0 port-menu.png
xdotool key Escape Escape; sleep 0.3

# The short's reflection dips at sample 44; a right press on its trace.
click 119 420 3
screen 900x600+0+0 context-menu.png
click 190 559                    # Reset Cursors
click 119 420                    # select the short
click 117 10; click 143 84       # Settings > Reset Vp
screen 900x600+0+0 measure.png

click 61 10; click 100 34        # View > Zoom In
xdotool mousemove 90 200 mousedown 1; sleep 0.2
for p in "120 300" "160 400" "200 450"; do xdotool mousemove $p; sleep 0.1; done
sleep 0.3
screen 900x600+0+0 zoom-band.png
xdotool mouseup 1; sleep 0.5
screen 900x600+0+0 zoomed.png
click 61 10; click 100 84        # View > Standard View

click 20 10; click 120 34        # File > Retrieve Waveform from JV
sleep 0.5
box=$(dialog)
eval "$(xdotool getwindowgeometry --shell "$box")"
# Registers 6 to 8, which the sample files do not hold.
click $((X + 50)) $((Y + 93))    # Select Register
xdotool key ctrl+a; xdotool type 6; sleep 0.3
click $((X + 150)) $((Y + 93))   # How Many Waveforms?
xdotool key ctrl+a; xdotool type 3; sleep 0.3
window "$box" retrieve-dialog.png
click $((X + 72)) $((Y + 132))   # Get Data
# Three waveforms at the simulator's fast rate: about two seconds each.
sleep 10
screen 900x600+0+0 retrieved.png

click 20 10; click 90 134        # File > Clear JV Memory
sleep 0.5
window "$(dialog)" clear-question.png
xdotool key Escape; sleep 0.3

if grep -q 'CMD.*CLR' "$work/sim.log"; then
    echo "manual-screenshots: the instrument was cleared, which Escape must not do" >&2
    exit 1
fi
