#!/usr/bin/env bash
# Builds pakshow and pakcat for the demo pack and opens pakshow in this
# terminal.
set -euo pipefail
# File arguments are named from where the script was started.
started_in=$(pwd)
cd "$(dirname "$0")"
. scripts/prereqs.sh
need_packages "demo.sh" "${BUILD_PACKAGES[@]}"

build=build/demo
log="$build/demo-build.log"
mkdir -p "$build"

# A fresh build takes a while: one line that says how far it is, rather
# than a blank terminal; the whole log only when something goes wrong.
what="demo.sh: building pakshow and pakcat in $build"
progress() {
    local line percent width
    if [ ! -t 1 ]; then
        cat >/dev/null
        return 0
    fi
    # Cut to the terminal's width: a line that wraps is no longer redrawn
    # in place by the carriage return.
    width=$(( $(tput cols 2>/dev/null || echo 80) - 1 ))
    while IFS= read -r line; do
        percent=
        if [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then          # make
            percent=${BASH_REMATCH[1]}
        elif [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then    # ninja
            percent=$(( 100 * BASH_REMATCH[1] / BASH_REMATCH[2] ))
        fi
        [ -z "$percent" ] || printf '\r\033[K%.*s' "$width" "$what ... $percent%"
    done
    printf '\r\033[K'
    return 0
}

failed() {
    [ ! -t 1 ] || printf '\r\033[K'
    cat "$log" >&2
    echo "demo.sh: the build failed; its log is $log" >&2
    exit 1
}

if [ -t 1 ]; then printf '%s ...' "$what"; else echo "$what ..."; fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPAKSHOW_TESTS=OFF -DPAKSHOW_BENCH=OFF \
    >"$log" 2>&1 </dev/null || failed
cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" 2>&1 </dev/null | tee -a "$log" | progress || failed

here=$(pwd)
echo "demo.sh: pakshow is $here/$build/viewer/pakshow"
echo "demo.sh: pakcat is $here/$build/tools/pakcat/pakcat"
echo "demo.sh: to install both, their man pages and the pack:"
echo "    cmake --install $build --prefix ~/.local"
# The program reads its art from the current directory, as it always did:
# the menu alone is shown from the pack's folder. Given arguments, it runs
# where the script was started, so that relative names mean what they say
# there (and a menu finds the pack it was built for, as from anywhere).
if [ $# -eq 0 ]; then
    cd pack
else
    cd "$started_in"
fi
exec "$here/$build/viewer/pakshow" "$@"
