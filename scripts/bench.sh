#!/bin/sh
# Builds the benchmarks (Release, in build-bench/) and runs them all, printing
# their figures. Each compares the program with a baseline measured in the
# same run and says "met" or "MISSED" against its goal. Run it on an idle
# machine: the load average is printed first and last.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=${JOBS:-2}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j"$jobs" --target \
    bench_cursordrag bench_startup bench_retrieval bench_fetch bench_memory

export QT_QPA_PLATFORM=offscreen
bin=build-bench/bench
say() { printf 'bench: %s\n' "$*"; }

say "$(uname -srm), $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
say "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for b in bench_cursordrag bench_startup bench_retrieval bench_fetch bench_memory; do
    echo
    "$bin/$b" || { say "$b failed"; status=1; }
done
echo
say "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
