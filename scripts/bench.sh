#!/bin/sh
# Builds the benchmarks (Release, in build-bench/) and runs them all, printing
# their figures. Each compares the program with a baseline measured in the
# same run and says "met" or "MISSED" against its goal. Run it on an idle
# machine: the load average is printed first and last.
# With --qt6 they are built against Qt 6, in build-bench-qt6/.
set -eu
cd "$(dirname "$0")/.."
build=build-bench
qt=5
case "${1:-}" in
    "") ;;
    --qt6) build=build-bench-qt6; qt=6 ;;
    *) echo "usage: scripts/bench.sh [--qt6]" >&2; exit 2 ;;
esac
if [ "$qt" = 6 ]; then scripts/setup.sh --tests --qt6; else scripts/setup.sh --tests; fi

jobs=${JOBS:-2}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DJORVEL_QT="$qt" -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" -j"$jobs" --target \
    bench_cursordrag bench_startup bench_jvdstart bench_retrieval bench_fetch bench_memory bench_reflections bench_faultsize bench_locate bench_index

export QT_QPA_PLATFORM=offscreen
bin=$build/bench
say() { printf 'bench: %s\n' "$*"; }

say "$(uname -srm), $(nproc) cores, Qt $qt, $(date -u '+%Y-%m-%d %H:%M UTC')"
say "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for b in bench_cursordrag bench_startup bench_jvdstart bench_retrieval bench_fetch bench_memory bench_reflections bench_faultsize bench_locate bench_index; do
    echo
    "$bin/$b" || { say "$b failed"; status=1; }
done
echo
say "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
