#!/bin/sh
# Installs the Debian packages that building, running and testing need, and
# only those that are missing. Safe to run again.
set -u

PACKAGES="g++ make cmake pkg-config qtbase5-dev qtbase5-private-dev libqt5serialport5-dev libqcustomplot-dev \
xvfb xauth x11-utils x11-xserver-utils xdotool xfonts-base fonts-dejavu-core desktop-file-utils dpkg-dev file poppler-utils man-db \
clang libclang-rt-14-dev imagemagick chromium tidy"
# With --qt6, also what the Qt 6 build needs (QCustomPlot's Qt 6 build comes with libqcustomplot-dev).
QT6_PACKAGES="qt6-base-dev qt6-base-private-dev qt6-serialport-dev qt6-qpa-plugins"

for arg in "$@"; do
    case "$arg" in
        --qt6) PACKAGES="$PACKAGES $QT6_PACKAGES" ;;
        *) printf 'setup: error: unknown option %s (known: --qt6)\n' "$arg" >&2; exit 2 ;;
    esac
done

say() { printf 'setup: %s\n' "$*"; }
fail() { printf 'setup: error: %s\n' "$*" >&2; exit 1; }

command -v dpkg-query >/dev/null 2>&1 || fail "this is not a Debian system (no dpkg-query); install by hand: $PACKAGES"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    say "all needed packages are installed"
    exit 0
fi

say "missing packages:$missing"
command -v apt-get >/dev/null 2>&1 || fail "apt-get is not available; install these packages by hand:$missing"

if [ "$(id -u)" -eq 0 ]; then
    run=""
elif command -v sudo >/dev/null 2>&1; then
    run="sudo"
    say "not running as root: using sudo"
else
    fail "installing needs root, and sudo is not available; as root, run: apt-get update && apt-get install -y$missing"
fi

say "updating the package lists (apt-get update)"
$run apt-get update -q || fail "apt-get update failed (no network, or no access to the package mirror?)"
say "installing:$missing"
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $run apt-get install -y -q --no-install-recommends $missing \
    || fail "apt-get install failed for:$missing"
say "done"
