#!/bin/sh
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ and runs every test there.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
# Benchmarks are not built: their figures mean nothing under the sanitizers.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DJORVEL_SANITIZE=ON -DJORVEL_BENCHMARKS=OFF -DBUILD_TESTING=ON
cmake --build build-asan -j2
# Leaks inside the toolkit's own one-time allocations are suppressed by name;
# the project's code is never suppressed.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-asan --output-on-failure -LE bench -j2
