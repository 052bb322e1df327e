#!/usr/bin/env bash
# Builds everything and runs every test: unit, scenario (headless PC),
# end-to-end in tmux, with warnings as errors. With --full (CI) it also runs
# the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer,
# builds Release with g++ and clang, and runs the fuzz target.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/prereqs.sh
full=0
case "${1:-}" in
    "") ;;
    --full) full=1 ;;
    *) echo "test.sh: unknown argument '$1' (usage: ./test.sh [--full])" >&2; exit 2 ;;
esac
[ $# -le 1 ] || { echo "test.sh: one argument at most (usage: ./test.sh [--full])" >&2; exit 2; }
if [ $full -eq 1 ]; then
    need_packages "test.sh" "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WEB_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
else
    need_packages "test.sh" "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
fi
web_test_modules
jobs=$(nproc)

run_suite() {
    local build="$1"; shift
    # Configure's own output is quiet, its warnings are not.
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAKSHOW_WERROR=ON "$@" >/dev/null
    cmake --build "$build" -j"$jobs"
    ctest --test-dir "$build" --output-on-failure -j"$jobs"
}

# The browser tests are part of the suite here, never left out.
run_suite build/test -DPAKSHOW_BROWSER_TESTS=ON
if [ $full -eq 1 ]; then
    echo "== the suite again under AddressSanitizer and UndefinedBehaviorSanitizer"
    run_suite build/asan -DPAKSHOW_SANITIZE=ON -DPAKSHOW_BENCH=OFF -DPAKSHOW_BROWSER_TESTS=OFF
    # Anyone may build Release with either compiler, and should see no
    # warning there; g++ at -O3 and clang each warn of things the suite's
    # own build does not show.
    for cxx in g++ clang++; do
        echo "== a Release build with $cxx, warnings as errors"
        cmake -S . -B "build/release-$cxx" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
            -DPAKSHOW_WERROR=ON >/dev/null
        cmake --build "build/release-$cxx" -j"$jobs"
    done
    echo "== fuzzing"
    scripts/fuzz.sh
fi
