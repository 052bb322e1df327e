#!/usr/bin/env bash
# Ten minutes of continuous scrolling in tmux, with pakshow's resident memory
# read from /proc/PID/status every half minute: it must stay flat. Not part
# of the everyday tests; run it by hand or in a nightly job.
#
# usage: scripts/soak.sh [seconds]    (default 600; SOAK_SECONDS too)
#   PAKSHOW_BUILD=folder  use pakshow and pakcat from that build folder
#                         instead of building them in build/soak
#   SOAK_GROWTH_KB=n      the growth allowed from the first sample (256)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-${SOAK_SECONDS:-600}}

if [ -z "${PAKSHOW_BUILD:-}" ]; then
    PAKSHOW_BUILD=$root/build/soak
    cmake -S "$root" -B "$PAKSHOW_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAKSHOW_TESTS=OFF \
          -DPAKSHOW_BENCH=OFF >/dev/null
    cmake --build "$PAKSHOW_BUILD" --target pakshow pakcat -j"$(nproc)" >/dev/null
fi
export PAKSHOW_BUILD PAKSHOW_SOURCE=$root SOAK_SECONDS=$seconds

exec python3 - <<'EOF'
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.environ["PAKSHOW_SOURCE"], "tests", "e2e"))
from common import PACK, PAKSHOW, Viewer, require  # noqa: E402
from tmuxlib import Shell  # noqa: E402

require(PAKSHOW)

seconds = float(os.environ["SOAK_SECONDS"])
allowed_kb = int(os.environ.get("SOAK_GROWTH_KB", "256"))
interval = 30.0


def status(pid):
    fields = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return fields


def kb(fields, key):
    return int(fields[key].split()[0])


with tempfile.TemporaryDirectory() as tmp:
    pack = os.path.join(tmp, "pack")
    shutil.copytree(PACK, pack)
    with Shell(cwd=pack) as s:
        probe = Viewer(s, pack)
        s.launch([PAKSHOW])
        pid = s.program_pid()
        probe.wait_selected(0)
        probe.open_tall_picture()

        samples = []
        start = time.monotonic()
        while True:
            t = time.monotonic() - start
            fields = status(pid)
            window = probe.window()
            samples.append((t, kb(fields, "VmRSS"), kb(fields, "VmHWM")))
            print("soak: %5.0f s  VmRSS %6d kB  VmHWM %6d kB  top line %s"
                  % (t, samples[-1][1], samples[-1][2], window), flush=True)
            if t >= seconds:
                break
            time.sleep(min(interval, seconds - t))
        # Still scrolling at the end, and it ends as a person ends it.
        probe.wait_scrolling()
        s.send_keys("Space")
        probe.wait_selected(probe.tall)
        s.send_keys("Escape")
        s.assert_restored(0)

first, last = samples[0][1], samples[-1][1]
print("soak: %.0f s of scrolling, VmRSS %d kB at the start, %d kB at the end (%+d kB), peak %d kB"
      % (samples[-1][0], first, last, last - first, max(s[2] for s in samples)))
if last - first > allowed_kb:
    print("soak: resident memory grew by more than %d kB" % allowed_kb, file=sys.stderr)
    sys.exit(1)
EOF
