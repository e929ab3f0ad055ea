#!/bin/sh
# usage: check-install.sh <build folder> <scratch folder> <Qt major version>
set -eu
build=$1
scratch=$2
qt=$3
rm -rf "$scratch"
mkdir -p "$scratch/prefix" "$scratch/root" "$scratch/package"

status=0
check() {
    # check <description> <command...>
    what=$1; shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        status=1
    fi
}

check_tree() {
    # check_tree <label> <prefix>
    p=$2
    # Help > "Software Manual" looks for it from the program's folder.
    manual="$p/bin/../share/doc/jorvel/manual"
    check "$1: user manual installed" test -f "$manual/index.html"
    check "$1: every picture the manual shows is installed" sh -c "
        cd '$manual' && grep -o 'src=\"[^\"]*\"' index.html | sed 's/^src=\"//; s/\"\$//' |
        { n=0; while read -r f; do test -s \"\$f\" || exit 1; n=\$((n + 1)); done; test \$n -gt 0; }"
    check "$1: the manual needs nothing from outside" sh -c "! grep -Eq '(src|href)=\"[a-z]+:' '$manual/index.html'"
    check "$1: program installed and executable" test -x "$p/bin/jorvel"
    check "$1: desktop entry installed" test -f "$p/share/applications/jorvel.desktop"
    check "$1: desktop entry valid" desktop-file-validate "$p/share/applications/jorvel.desktop"
    check "$1: desktop entry names the program and icon" \
        sh -c "grep -qx 'Exec=jorvel %F' '$p/share/applications/jorvel.desktop' && grep -qx 'Icon=jorvel' '$p/share/applications/jorvel.desktop'"
    check "$1: icon in the hicolor theme" test -f "$p/share/icons/hicolor/128x128/apps/jorvel.png"
    check "$1: icon is a 128x128 PNG" \
        sh -c "file '$p/share/icons/hicolor/128x128/apps/jorvel.png' | grep -q 'PNG image data, 128 x 128'"
    check "$1: file type for *.jvd" \
        sh -c "grep -q 'glob pattern=\"\\*.jvd\"' '$p/share/mime/packages/jorvel.xml'"
    check "$1: jvd installed and executable" test -x "$p/bin/jvd"
    # Without a display or a platform named, as on a server.
    check "$1: jvd runs and prints its version" \
        sh -c "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '$p/bin/jvd' --version 2>/dev/null | grep -qx 'jvd [0-9][0-9.]*'"
    samples="$p/share/jorvel/samples"
    for sample in README.md open-420m.jvd short-135m.jvd resistive-880m.jvd good-1450m.jvd deadshort-610m.jvd \
                  pair-a-340m.jvd pair-b-690m.jvd; do
        check "$1: sample $sample installed" test -s "$samples/$sample"
    done
    check "$1: jvd reads all seven installed samples" \
        sh -c "test \$(ls '$samples'/*.jvd | wc -l) -eq 7 &&
               env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '$p/bin/jvd' info '$samples'/*.jvd 2>/dev/null |
               grep -c '^distance: ' | grep -qx 7"
    check "$1: jvd locates the fault of the installed pair from both ends" \
        sh -c "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '$p/bin/jvd' locate '$samples/pair-a-340m.jvd' \
               '$samples/pair-b-690m.jvd' --length 1030m 2>/dev/null | grep -q '^from A: '"
    check "$1: jvd index makes a page of the installed samples, a trace each" \
        sh -c "rm -f '$scratch/index.html' &&
               env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '$p/bin/jvd' index '$samples' -o '$scratch/index.html' 2>/dev/null &&
               test \$(grep -o '<polyline ' '$scratch/index.html' | wc -l) -eq 7"
    check "$1: the manual points to the installed samples" \
        grep -q '<code>/usr/share/jorvel/samples</code>' "$manual/index.html"
    check "$1: every sample the manual names is installed" sh -c "
        grep -oE '[a-z][a-z-]*-[0-9]+m\.jvd' '$manual/index.html' | sort -u |
        { n=0; while read -r f; do test -s '$samples'/\"\$f\" || exit 1; n=\$((n + 1)); done; test \$n -gt 0; }"
    check "$1: jvsim installed and executable" test -x "$p/bin/jvsim"
    check "$1: jvsim runs and prints its usage" sh -c "'$p/bin/jvsim' --help 2>&1 | grep -q '^usage: jvsim '"
    copyright="$p/share/doc/jorvel/copyright"
    check "$1: copyright file installed" test -s "$copyright"
    check "$1: copyright file in the machine-readable format" sh -c "
        head -n 1 '$copyright' | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
        grep -qx 'Upstream-Name: jorvel' '$copyright' && grep -qx 'Files: \*' '$copyright' &&
        grep -q '^Copyright: ' '$copyright' && grep -q '^License: ' '$copyright'"
    for page in jorvel jvd jvsim; do
        man1="$p/share/man/man1/$page.1"
        check "$1: manual page $page(1) installed" test -f "$man1"
        check "$1: manual page $page(1) names its program" sh -c "lexgrog '$man1' | grep -q '\"$page - '"
        check "$1: manual page $page(1) formats without warnings" \
            sh -c "test -z \"\$(MANWIDTH=80 man --warnings -l '$man1' 2>&1 >/dev/null)\""
    done
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check_tree "cmake --install" "$scratch/prefix"

(cd "$scratch/package" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null)
deb=$(ls "$scratch"/package/jorvel_*.deb)
dpkg-deb -x "$deb" "$scratch/root"
check_tree "Debian package" "$scratch/root/usr"
depends=$(dpkg-deb -f "$deb" Depends)
echo "package depends on: $depends"
if [ "$qt" = 6 ]; then
    wanted="libqt6widgets6 libqt6serialport6 libqt6printsupport6 libqcustomplot2.1-qt6"
    other=libqt5
else
    wanted="libqt5widgets5 libqt5serialport5 libqt5printsupport5 libqcustomplot2.1"
    other=libqt6
fi
for lib in $wanted; do
    check "package depends on $lib" sh -c "echo '$depends' | grep -q '$lib'"
done
check "package does not depend on $other" sh -c "! echo '$depends' | grep -q '$other'"
# apt resolves the package's dependencies against this machine's archive
# without installing anything; --reinstall makes it say "Inst jorvel" also
# where this very version is installed already.
check "apt can install the package" sh -c "apt-get install -s --reinstall '$deb' 2>&1 | grep -q '^Inst jorvel '"
for program in jorvel jvd jvsim; do
    check "$program in the package finds all its libraries" \
        sh -c "! ldd '$scratch/root/usr/bin/$program' | grep -q 'not found'"
    check "$program in the package is stripped" sh -c "file '$scratch/root/usr/bin/$program' | grep -q ', stripped'"
    check "$program in the package has no debugging information" \
        sh -c "! readelf -S '$scratch/root/usr/bin/$program' | grep -q '\.debug_'"
done
exit $status
