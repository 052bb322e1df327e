#!/usr/bin/env bash
# Builds pakshow for the demo pack and opens it in this terminal.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/prereqs.sh
need_packages "demo.sh" "${BUILD_PACKAGES[@]}"

build=build/demo
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPAKSHOW_TESTS=OFF -DPAKSHOW_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target pakshow >/dev/null
# The program reads its art from the current directory, as it always did.
cd pack
exec "../$build/viewer/pakshow"
