#!/bin/sh
# Builds the libFuzzer targets in build-fuzz/ with clang and runs each of them
# for the given number of seconds (default 60), one process at a time.
# Inputs that break a property or trip a sanitizer are kept under
# fuzz/findings/<target>/; the exit status is non-zero when there are any.
#
# Usage: fuzz/run.sh [seconds-per-target] [target...]
set -eu
cd "$(dirname "$0")/.."

seconds=${1:-60}
[ $# -gt 0 ] && shift
case "$seconds" in
    '' | *[!0-9]*) echo "usage: fuzz/run.sh [seconds-per-target] [target...]" >&2; exit 2 ;;
esac

command -v clang++ >/dev/null 2>&1 || {
    echo "fuzz: clang++ is not installed (scripts/setup.sh --tests installs it)" >&2
    exit 2
}

build=build-fuzz
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ >"$build.configure.log" 2>&1 || {
    cat "$build.configure.log" >&2
    exit 2
}
rm -f "$build.configure.log"
cmake --build "$build" -j2 >/dev/null || { cmake --build "$build" -j1; exit 2; }

if [ $# -gt 0 ]; then
    wanted=" $* "
else
    wanted=""
fi

count_files() { find "$1" -maxdepth 1 -type f | wc -l; }

mkdir -p "$build/logs"
found=0
while read -r target max_len; do
    case "$wanted" in "" | *" $target "*) ;; *) continue ;; esac
    work="$build/corpus/$target"
    findings="fuzz/findings/$target"
    log="$build/logs/$target.log"
    mkdir -p "$work" "$findings"
    set -- "$work" "fuzz/corpus/$target"
    [ -d "tests/fuzz-regressions/$target" ] && set -- "$@" "tests/fuzz-regressions/$target"

    before=$(count_files "$findings")
    status=0
    nice -n 10 "$build/fuzz_$target" -max_total_time="$seconds" -max_len="$max_len" \
        -timeout=25 -print_final_stats=1 -artifact_prefix="$findings/" "$@" >"$log" 2>&1 || status=$?
    after=$(count_files "$findings")

    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    [ -n "$execs" ] || execs=$(sed -n 's/^#\([0-9][0-9]*\).*/\1/p' "$log" | tail -n 1)
    [ -n "$execs" ] || execs=0
    if [ "$status" -ne 0 ] || [ "$after" -gt "$before" ]; then
        found=1
        echo "$target: $execs executions, FINDING (exit $status), inputs kept in $findings/, log $log"
        grep -E 'property violated|ERROR|SUMMARY|runtime error' "$log" | head -n 5 | sed 's/^/    /'
    else
        echo "$target: $execs executions, nothing found"
    fi
done <"$build/targets.txt"

exit "$found"
