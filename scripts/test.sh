#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

# A skipped test fails the run, unless README.md lists its reason under "Skipped tests". ctest
# counts a Qt Test whose cases were skipped as passed, so every test's whole output goes to the
# report, where check-skips.py finds the skips inside.
run_tests() {
    local build=$1
    shift
    local report=$PWD/$build/ctest-report.xml
    ctest --test-dir "$build" --no-tests=error --output-on-failure -j"$jobs" "$@" \
        --output-junit "$report" --test-output-size-passed 100000000 --test-output-size-failed 100000000
    scripts/check-skips.py "$report" README.md
}

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/test -j"$jobs"
run_tests build/test --timeout 600

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer. The heavy cases
# run at a quarter of their size: the sanitizers make every byte several times dearer.
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLINECHAT_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j"$jobs"
LINECHAT_RELIABILITY_SCALE=0.25 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_tests build/sanitize --timeout 900

# Each fuzz target for a bounded time (clang, with both sanitizers), starting from its seeds and
# from every input that once broke it. A finding is saved in build/fuzz and fails the run; copy it
# into fuzz/regressions/<target>/ under a name that says what it shows.
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLINECHAT_SANITIZE=ON \
    -DLINECHAT_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build/fuzz -j"$jobs" --target fuzz_SplitDecoding fuzz_ValidText fuzz_LastLine fuzz_StrToInt
for target in SplitDecoding ValidText LastLine StrToInt; do
    mkdir -p "build/fuzz/corpus/$target"
    seeds=("fuzz/corpus/$target")
    if [ -d "fuzz/regressions/$target" ]; then seeds+=("fuzz/regressions/$target"); fi
    "build/fuzz/fuzz/fuzz_$target" -max_total_time=30 -max_len=8192 -print_final_stats=1 \
        -artifact_prefix="build/fuzz/$target-" "build/fuzz/corpus/$target" "${seeds[@]}"
done
