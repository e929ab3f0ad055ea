#!/bin/sh
# usage: scripts/index-pictures.sh [build folder]
# Makes the pictures of the page jvd index writes, docs/index.png for the
# README and, at a phone's width, docs/manual/images/index-page.png for the
# manual: the sample
# waveforms under the names jvd fetch gives them, compared with an earlier
# visit in which two cables read differently, and a file that is not a
# waveform. Chromium draws the page without a window.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
jvd=$build/jvd/jvd
[ -x "$jvd" ] || { echo "index-pictures: build jvd in $build first" >&2; exit 1; }
command -v chromium >/dev/null || { echo "index-pictures: chromium is missing (scripts/setup.sh --tests installs it)" >&2; exit 1; }

# A fixed folder, so the page names the same one every time.
work=/tmp/jorvel-index
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
now=$work/archive
before=$work/archive-2025
mkdir "$now" "$before"
s=$top/samples
cp "$s/open-420m.jvd" "$now/vol1.jvd"
cp "$s/short-135m.jvd" "$now/nv001.jvd"
cp "$s/resistive-880m.jvd" "$now/nv002.jvd"
cp "$s/good-1450m.jvd" "$now/nv003.jvd"
cp "$s/deadshort-610m.jvd" "$now/nv004.jvd"
printf 'cable notes\n' >"$now/notes.jvd"
cp "$now"/vol1.jvd "$now"/nv002.jvd "$now"/nv003.jvd "$before/"
# A year ago the short was not there yet, and the dead short was further out.
cp "$s/good-1450m.jvd" "$before/nv001.jvd"
cp "$s/open-420m.jvd" "$before/nv004.jvd"
touch -d '2026-12-14 09:30' "$now"/*

status=0
"$jvd" index "$now" --baseline "$before" 2>/dev/null || status=$?
[ "$status" -eq 1 ] || { echo "index-pictures: jvd index ended with $status" >&2; exit 1; }

shot() {
    chromium --headless --disable-gpu --no-sandbox --user-data-dir="$work/profile" --hide-scrollbars \
        --window-size="$1" --screenshot="$2" "file://$now/index.html" 2>/dev/null
    echo "index-pictures: $2"
}
shot 1280,900 "$top/docs/index.png"
shot 390,760 "$top/docs/manual/images/index-page.png"
