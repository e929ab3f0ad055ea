#!/bin/sh
# Installs the Debian packages that building and running the program need,
# and with --tests those that building and running the tests need too; only
# those that are missing. Safe to run again.
set -u

usage="usage: scripts/setup.sh [--tests] [--qt6]"
# The compiler and the libraries; the font the window draws its text in; the
# tools that make the Debian package (dpkg-shlibdeps reads the programs'
# libraries with file) and show the manual pages.
PACKAGES="g++ make cmake pkg-config qtbase5-dev libqt5serialport5-dev libqcustomplot-dev \
fonts-dejavu-core dpkg-dev file man-db"
# With --tests: Qt's private GUI headers, with which one test queues mouse
# events as the platform does; an X server and the X tools for the window
# tests; the desktop entry's checker; poppler to read printed pages back;
# clang for the fuzz targets; ImageMagick for the manual's pictures; headless
# Chromium and tidy for the pages jvd index writes.
TEST_PACKAGES="qtbase5-private-dev xvfb xauth x11-utils x11-xserver-utils xdotool xfonts-base desktop-file-utils \
poppler-utils clang libclang-rt-14-dev imagemagick chromium tidy"
# With --qt6, also what the Qt 6 build needs (QCustomPlot's Qt 6 build comes with libqcustomplot-dev).
QT6_PACKAGES="qt6-base-dev qt6-serialport-dev qt6-qpa-plugins"
QT6_TEST_PACKAGES="qt6-base-private-dev"

tests=no
qt6=no
for arg in "$@"; do
    case "$arg" in
        --tests) tests=yes ;;
        --qt6) qt6=yes ;;
        -h|--help) printf '%s\n' "$usage"; exit 0 ;;
        *) printf 'setup: error: unknown option %s (%s)\n' "$arg" "$usage" >&2; exit 2 ;;
    esac
done
[ "$tests" = yes ] && PACKAGES="$PACKAGES $TEST_PACKAGES"
[ "$qt6" = yes ] && PACKAGES="$PACKAGES $QT6_PACKAGES"
[ "$tests" = yes ] && [ "$qt6" = yes ] && PACKAGES="$PACKAGES $QT6_TEST_PACKAGES"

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
