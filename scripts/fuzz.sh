#!/usr/bin/env bash
# Fuzzes the loader, the catalogue reader, the SAUCE reader, the art reading, the key decoder and the archive reading: a clang build
# with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer in
# build/fuzz; for each target a replay of its corpus (the test fixtures, the
# demo pack, the hand-made seeds and whatever earlier runs kept), then about a
# minute of fuzzing. Fails on any crash, hang or invariant broken.
#
# usage: scripts/fuzz.sh [seconds]      (default 60 a target; PAKSHOW_FUZZ_SECONDS too)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-${PAKSHOW_FUZZ_SECONDS:-60}}
build=$root/build/fuzz

# The build is configured with the tests, which need their own packages.
. scripts/prereqs.sh
need_packages "fuzz.sh" "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"

# Coverage instrumentation goes into every library, not only the target, so
# the fuzzer is guided by the loader's and the interpreter's branches. Warnings
# are the g++ builds' business; this build is about crashes.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
      -DPAKSHOW_FUZZ=ON -DPAKSHOW_SANITIZE=ON -DPAKSHOW_TESTS=ON -DPAKSHOW_BENCH=OFF \
      -DPAKSHOW_WERROR=OFF >/dev/null
targets=(fuzz_loader fuzz_catalog fuzz_sauce fuzz_keys fuzz_art fuzz_archive)
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)" >"$build/build.log" 2>&1 || {
    tail -n 40 "$build/build.log" >&2
    echo "fuzz.sh: building the fuzz targets failed (log: $build/build.log)" >&2
    exit 1
}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# Copies the files find selects under the folders given into $1, each named
# after its path so that nothing is committed twice.
gather() {
    local into=$1
    shift
    local -a dirs=()
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do dirs+=("$1"); shift; done
    shift
    find "${dirs[@]}" -type f -size -2M "$@" -print0 |
        while IFS= read -r -d '' file; do
            cp "$file" "$into/$(echo "${file#./}" | tr '/' '_')"
        done
}

# seeds_<target> fills the seed folder of one target.
seeds_fuzz_loader() {
    # Art only: the generators, expected dumps and catalogues are not.
    gather "$1" tests/fixtures pack tests/fuzz/seeds -- ! -name '*.py' ! -name '*.cells' \
        ! -name '.*' ! -name 'CATALOG.TXT' ! -name '*.md'
}
seeds_fuzz_catalog() {
    gather "$1" tests/fixtures pack tests/fuzz/seeds_catalog -- \( -name CATALOG.TXT -o \
        -name MENU.BIN -o -path '*/seeds_catalog/*' \)
}
seeds_fuzz_keys() {
    gather "$1" tests/fuzz/seeds_keys --
}
seeds_fuzz_art() {
    # One of each format, the reader chosen by the first byte.
    gather "$1" tests/fuzz/seeds_art --
}
seeds_fuzz_archive() {
    gather "$1" tests/fuzz/seeds_archive --
}
seeds_fuzz_sauce() {
    # Every art file: most of the demo pack carries a record. The made seeds
    # are records whose bytes a terminal would act on.
    gather "$1" tests/fixtures pack tests/fuzz/seeds_sauce -- ! -name '*.py' ! -name '*.cells' ! -name '.*'
}

# The corpus is cut at max_len: past 8 KB the loader gains little (250 line
# feeds fill the picture) and loses a great deal of speed; the SAUCE reader
# needs room for a full comment block before its record; 4 KB is over a
# hundred reads for the key decoder, and sequences longer than it allows.
# The art reading needs room for a font of 512 glyphs and the fonts and palettes
# the ArtWorx and iCE Draw files end or begin with. An archive of 16 KB
# inflates to at most some 16 MB, a member's limit many times over with room
# for a catalogue and its art.
declare -A max_len=([fuzz_loader]=8192 [fuzz_catalog]=8192 [fuzz_sauce]=20000 [fuzz_keys]=4096
                    [fuzz_art]=20000 [fuzz_archive]=16384)
declare -A dict=([fuzz_loader]=tests/fuzz/loader.dict [fuzz_catalog]=tests/fuzz/catalog.dict
                 [fuzz_sauce]=tests/fuzz/catalog.dict [fuzz_keys]=tests/fuzz/keys.dict
                 [fuzz_art]=tests/fuzz/art.dict [fuzz_archive]=tests/fuzz/archive.dict)

# libarchive asks malloc for what an archive's header claims, exabytes at
# times, and ends with an error when it gets nothing back, as a real malloc
# answers; ASan would stop the run at the asking instead.
declare -A asan_more=([fuzz_archive]=:allocator_may_return_null=1)

fuzz_one() {
    local target=$1
    local ASAN_OPTIONS=$ASAN_OPTIONS${asan_more[$target]:-}
    export ASAN_OPTIONS
    local fuzzer=$build/tests/fuzz/$target
    local work=$build/$target
    [ -x "$fuzzer" ] || { echo "fuzz.sh: $fuzzer was not built" >&2; exit 1; }
    local seeds=$work/seeds corpus=$work/corpus artifacts=$work/artifacts
    rm -rf "$seeds"
    mkdir -p "$seeds" "$corpus" "$artifacts"
    "seeds_$target" "$seeds"
    echo "== $target: $(find "$seeds" -type f | wc -l) seed files, $(find "$corpus" -type f | wc -l) in the kept corpus"
    local options=(-timeout=10 -rss_limit_mb=2048 -max_len="${max_len[$target]}"
                   -dict="$root/${dict[$target]}" -artifact_prefix="$artifacts/" -print_final_stats=1)

    "$fuzzer" "${options[@]}" -runs=0 "$corpus" "$seeds" >"$work/replay.log" 2>&1 || {
        tail -n 40 "$work/replay.log" >&2
        echo "fuzz.sh: the replay of $target's corpus failed (log: $work/replay.log)" >&2
        exit 1
    }
    echo "replayed: $(grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$work/replay.log" | tail -n 1)"

    local status=0
    "$fuzzer" "${options[@]}" -max_total_time="$seconds" "$corpus" "$seeds" \
        >"$work/fuzz.log" 2>&1 || status=$?
    if [ $status -ne 0 ]; then
        tail -n 60 "$work/fuzz.log" >&2
        echo "fuzz.sh: $target failed with status $status; the input is in $artifacts (log: $work/fuzz.log)" >&2
        exit 1
    fi

    # Keep only the inputs that add coverage, so the kept corpus stays small
    # however many runs it has seen.
    rm -rf "$corpus.min"
    mkdir -p "$corpus.min"
    if "$fuzzer" -merge=1 "${options[@]}" "$corpus.min" "$corpus" >"$work/merge.log" 2>&1; then
        rm -rf "$corpus"
        mv "$corpus.min" "$corpus"
    fi

    local last runs speed cov ft units
    last=$(grep -E '^#[0-9]+[[:space:]]' "$work/fuzz.log" | grep 'cov:' | tail -n 1)
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz.log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/fuzz.log")
    cov=$(echo "$last" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$last" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
    units=$(echo "$last" | sed -n 's/.* corp: \([0-9]*\).*/\1/p')
    echo "fuzz.sh: $target: ${runs:-?} executions in $seconds s (${speed:-?}/s), cov: ${cov:-?} ft: ${ft:-?}, corpus ${units:-?} inputs ($(find "$corpus" -type f | wc -l) kept), no crash"
}

for target in "${targets[@]}"; do
    fuzz_one "$target"
done
