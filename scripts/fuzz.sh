#!/usr/bin/env bash
# Fuzzes the loader: a clang build with AddressSanitizer, UndefinedBehavior-
# Sanitizer and libFuzzer in build/fuzz, a replay of the corpus (the test
# fixtures, the demo pack, the hand-made seeds and whatever earlier runs kept),
# then about a minute of fuzzing. Fails on any crash, hang or invariant broken.
#
# usage: scripts/fuzz.sh [seconds]      (default 60; PAKSHOW_FUZZ_SECONDS too)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-${PAKSHOW_FUZZ_SECONDS:-60}}
build=$root/build/fuzz

for tool in clang++ cmake; do
    command -v "$tool" >/dev/null || { echo "fuzz.sh: $tool is missing" >&2; exit 1; }
done

# Coverage instrumentation goes into every library, not only the target, so
# the fuzzer is guided by the loader's and the interpreter's branches. Warnings
# are the g++ builds' business; this build is about crashes.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
      -DPAKSHOW_FUZZ=ON -DPAKSHOW_SANITIZE=ON -DPAKSHOW_TESTS=ON -DPAKSHOW_BENCH=OFF \
      -DPAKSHOW_WERROR=OFF >/dev/null
cmake --build "$build" --target fuzz_loader -j"$(nproc)" >"$build/build.log" 2>&1 || {
    tail -n 40 "$build/build.log" >&2
    echo "fuzz.sh: building fuzz_loader failed (log: $build/build.log)" >&2
    exit 1
}
fuzzer=$build/tests/fuzz/fuzz_loader
[ -x "$fuzzer" ] || { echo "fuzz.sh: $fuzzer was not built" >&2; exit 1; }

# The seeds are copied afresh each run from where they live, so nothing is
# committed twice; the corpus folder keeps what the fuzzer found across runs.
seeds=$build/seeds
corpus=$build/corpus
artifacts=$build/artifacts
rm -rf "$seeds"
mkdir -p "$seeds" "$corpus" "$artifacts"
for dir in tests/fixtures pack tests/fuzz/seeds; do
    [ -d "$dir" ] || continue
    # Art only: the generators, expected dumps and catalogues are not.
    find "$dir" -type f -size -2M ! -name '*.py' ! -name '*.cells' ! -name '.*' \
         ! -name 'CATALOG.TXT' ! -name '*.md' -print0 |
        while IFS= read -r -d '' file; do
            cp "$file" "$seeds/$(echo "${file#./}" | tr '/' '_')"
        done
done
echo "fuzz.sh: $(find "$seeds" -type f | wc -l) seed files, $(find "$corpus" -type f | wc -l) in the kept corpus"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# Inputs past 8 KB add little the smaller ones do not reach (250 line feeds
# fill the picture) and cost a great deal of speed.
options=(-timeout=10 -rss_limit_mb=2048 -max_len=8192 -dict="$root/tests/fuzz/loader.dict"
         -artifact_prefix="$artifacts/" -print_final_stats=1)

echo "== replaying the corpus"
"$fuzzer" "${options[@]}" -runs=0 "$corpus" "$seeds" >"$build/replay.log" 2>&1 || {
    tail -n 40 "$build/replay.log" >&2
    echo "fuzz.sh: the replay of the corpus failed (log: $build/replay.log)" >&2
    exit 1
}
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$build/replay.log" | tail -n 1

echo "== fuzzing for $seconds s"
status=0
"$fuzzer" "${options[@]}" -max_total_time="$seconds" "$corpus" "$seeds" \
    >"$build/fuzz.log" 2>&1 || status=$?
if [ $status -ne 0 ]; then
    tail -n 60 "$build/fuzz.log" >&2
    echo "fuzz.sh: the fuzzer failed with status $status; the input is in $artifacts (log: $build/fuzz.log)" >&2
    exit 1
fi

# Keep only the inputs that add coverage, so the kept corpus stays small
# however many runs it has seen.
rm -rf "$corpus.min"
mkdir -p "$corpus.min"
if "$fuzzer" -merge=1 "${options[@]}" "$corpus.min" "$corpus" >"$build/merge.log" 2>&1; then
    rm -rf "$corpus"
    mv "$corpus.min" "$corpus"
fi

last=$(grep -E '^#[0-9]+[[:space:]]' "$build/fuzz.log" | grep 'cov:' | tail -n 1)
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/fuzz.log")
speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$build/fuzz.log")
cov=$(echo "$last" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
ft=$(echo "$last" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
units=$(echo "$last" | sed -n 's/.* corp: \([0-9]*\).*/\1/p')
echo "fuzz.sh: ${runs:-?} executions in $seconds s (${speed:-?}/s), cov: ${cov:-?} ft: ${ft:-?}, corpus ${units:-?} inputs ($(find "$corpus" -type f | wc -l) kept), no crash"
