#!/usr/bin/env python3
"""What a scrolled frame of pakshow costs, weighed against the least it could.

Runs pakshow in a pseudo-terminal, opens a catalogue entry (each NAME in
turn; DESCENT.ANS by default) and, once its first paint is out, records every
frame the display sends for `seconds`: the process's CPU time over that span
(from the scheduler, in nanoseconds), the frames, their bytes and the time
between them. Then runs frame_floor, which sends the very same frames with one
write and one sleep each and does nothing else, in the same kind of terminal,
and weighs it the same way, over the same span. With --strace, a third run
counts pakshow's system calls over the scroll (strace -c -f), per frame.

    frame_cost.py [--pakshow PATH] [--floor PATH] [--against PATH]
                  [--seconds S] [--strace] [--runs N] [NAME...]

Each run has both programs going at once, so that both meet the same load
from the rest of the machine; CPU per frame is the median over --runs runs.
With --against, another pakshow (an older build, say) scrolls the same piece
in the same runs, weighed the same way.
"""
import argparse
import os
import select
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pty_frames  # noqa: E402

SOURCE = pty_frames.SOURCE


def cpu_ns(pid):
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0])


def open_entry(p, index):
    p.read_for(0.3)
    for _ in range(index):
        p.send(pty_frames.DOWN)
        p.read_for(0.03)
    p.read_for(0.2)
    p.send(b"\r")
    # The view's start: the screen blacked out and the first paint.
    p.read_for(0.3)


def scroll(p, seconds):
    """(cpu ns, frames) over `seconds` of scrolling, measured from now."""
    c0 = cpu_ns(p.pid)
    chunks = p.read_for(seconds)
    c1 = cpu_ns(p.pid)
    return c1 - c0, pty_frames.frames_of(chunks)


def pakshow_run(a, env, index):
    p = pty_frames.Pty([os.path.abspath(a.pakshow)], env, a.pack, 80, 25)
    try:
        open_entry(p, index)
        return scroll(p, a.seconds)
    finally:
        p.close()


def read_both(ptys, seconds):
    """What each of the terminals received within `seconds`."""
    chunks = {p.fd: [] for p in ptys}
    end = time.monotonic() + seconds
    while (left := end - time.monotonic()) > 0:
        ready, _, _ = select.select(list(chunks), [], [], left)
        for fd in ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                data = b""
            if data:
                chunks[fd].append((time.monotonic(), data))
    return [chunks[p.fd] for p in ptys]


def side_by_side(a, env, index, path):
    """pakshow scrolling and frame_floor replaying at the same time (and the
    pakshow --against names, if any), so that all meet the same load from
    the rest of the machine: (cpu ns, frames) of each over the same span,
    pakshow's first, the floor's second."""
    p = pty_frames.Pty([os.path.abspath(a.pakshow)], env, a.pack, 80, 25)
    q = pty_frames.Pty([os.path.abspath(a.floor), path, "25"], env, a.pack, 80, 25)
    ptys = [p, q]
    if a.against:
        ptys.append(pty_frames.Pty([os.path.abspath(a.against)], env, a.pack, 80, 25))
    try:
        open_entry(p, index)
        if a.against:
            open_entry(ptys[2], index)
        q.read_for(0.05)
        q.send(b"\n")
        read_both(ptys, 0.2)
        c0 = [cpu_ns(t.pid) for t in ptys]
        got = read_both(ptys, a.seconds)
        c1 = [cpu_ns(t.pid) for t in ptys]
        return [(c1[i] - c0[i], pty_frames.frames_of(got[i])) for i in range(len(ptys))]
    finally:
        for t in ptys:
            t.close()


def strace_run(a, env, index):
    p = pty_frames.Pty([os.path.abspath(a.pakshow)], env, a.pack, 80, 25)
    out = tempfile.NamedTemporaryFile(suffix=".strace", delete=False)
    out.close()
    try:
        open_entry(p, index)
        st = subprocess.Popen(["strace", "-c", "-f", "-o", out.name, "-p", str(p.pid)],
                              stderr=subprocess.DEVNULL)
        # Every frame from the attach to the detach is counted.
        chunks = p.read_for(a.seconds)
        st.send_signal(signal.SIGINT)
        st.wait()
        frames = pty_frames.frames_of(chunks + p.read_for(0.1))
        calls = {}
        with open(out.name) as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 5 and parts[0][0].isdigit() and parts[-1] != "total":
                    calls[parts[-1]] = int(parts[3])
        return calls, len(frames)
    finally:
        p.close()
        os.unlink(out.name)


def weigh(a, env, name):
    index = pty_frames.catalogue_names(a.pack).index(name)

    # The frames the floor replays: a whole scroll, twice as long as a run.
    saved = a.seconds
    a.seconds = 2 * saved + 1
    _, record = pakshow_run(a, env, index)
    a.seconds = saved
    gaps = [(b[0] - f[0]) * 1000 for f, b in zip(record, record[1:])]
    with tempfile.NamedTemporaryFile(suffix=".frames", delete=False) as f:
        for _, data in record:
            f.write(struct.pack("<I", len(data)) + bytes(data))
        path = f.name
    ours, floors, theirs = [], [], []
    try:
        for _ in range(a.runs):
            weighed = side_by_side(a, env, index, path)
            (cpu, frames), (fcpu, fframes) = weighed[:2]
            ours.append(cpu / 1000 / len(frames))
            floors.append(fcpu / 1000 / len(fframes))
            if a.against:
                acpu, aframes = weighed[2]
                theirs.append(acpu / 1000 / len(aframes))
    finally:
        os.unlink(path)
    mean_bytes = sum(len(d) for _, d in record) / len(record)
    print(f"{name}: {len(record)} frames recorded, {mean_bytes:.1f} bytes/frame, "
          f"median gap {statistics.median(gaps):.1f} ms")
    o, fl = statistics.median(ours), statistics.median(floors)
    ratio = statistics.median(x / y for x, y in zip(ours, floors))
    print(f"CPU per frame: pakshow {o:.1f} us, write-only floor {fl:.1f} us, "
          f"median ratio of a run {ratio:.2f}")
    print(f"  runs: pakshow {', '.join(f'{v:.1f}' for v in ours)}; floor {', '.join(f'{v:.1f}' for v in floors)}")
    if a.against:
        t = statistics.median(theirs)
        t_ratio = statistics.median(x / y for x, y in zip(theirs, floors))
        print(f"against {a.against}: {t:.1f} us, median ratio of a run {t_ratio:.2f}; "
              f"pakshow / it, median of a run {statistics.median(x / y for x, y in zip(ours, theirs)):.2f}")
    if a.strace:
        calls, n = strace_run(a, env, index)
        per = ", ".join(f"{k} {v / n:.2f}" for k, v in sorted(calls.items(), key=lambda kv: -kv[1]))
        print(f"system calls per frame ({n} frames): {per}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pakshow", default=os.path.join(SOURCE, "build", "dev", "viewer", "pakshow"))
    ap.add_argument("--floor", default=os.path.join(SOURCE, "build", "dev", "tests", "bench", "frame_floor"))
    ap.add_argument("--pack", default=os.path.join(SOURCE, "pack"))
    ap.add_argument("--against", help="another pakshow, weighed in the same runs")
    ap.add_argument("--seconds", type=float, default=5.0)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--strace", action="store_true")
    ap.add_argument("names", nargs="*", default=["DESCENT.ANS"], metavar="NAME")
    a = ap.parse_args()
    env = {k: v for k, v in os.environ.items() if k not in ("COLORTERM", "TMUX")}
    env["TERM"] = "xterm-256color"
    env.setdefault("LANG", "C.UTF-8")
    for name in a.names:
        weigh(a, env, name)
        sys.stdout.flush()


if __name__ == "__main__":
    main()
