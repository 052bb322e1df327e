#!/usr/bin/env python3
"""Bytes per scrolled frame of pakshow as a terminal receives them.

Runs the program in a pseudo-terminal of a given size and TERM, opens catalogue
entries from the menu one after another, and reads everything the program
writes. A frame is the burst of bytes one redraw sends: the display redraws
every 25 ms or so and each redraw is one write, so a gap of a few milliseconds
with nothing to read ends a frame. The first burst after Enter (the screen
blacked out, then the first paint, a few microseconds apart) is the view's
start and not counted; every frame after it, up to `seconds` after it, is a
scrolled frame.

    pty_frames.py [--pakshow PATH] [--term T] [--colorterm C] [--seconds S]
                  [--size COLSxROWS] NAME...

Prints one line per name: frames, mean bytes per scrolled frame, the
largest frame. NAME is a catalogue file name (LANTERN.NFO); the pack folder is
the program's working directory.
"""
import argparse
import os
import pty
import select
import signal
import struct
import sys
import termios
import fcntl
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", ".."))
DOWN = b"\x1b[B"
GAP = 0.006  # no output for this long ends a frame


def catalogue_names(pack):
    names = []
    with open(os.path.join(pack, "CATALOG.TXT"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if line.strip() and not line.startswith("#"):
                names.append(line.split("|")[0])
    return names


class Pty:
    def __init__(self, argv, env, cwd, cols, rows):
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(cwd)
            os.execve(argv[0], argv, env)
        self.pid, self.fd = pid, fd
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
        os.kill(pid, signal.SIGWINCH)

    def read_for(self, seconds):
        """Everything written within `seconds`, as (time, bytes) chunks."""
        chunks = []
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return chunks
            r, _, _ = select.select([self.fd], [], [], left)
            if r:
                try:
                    data = os.read(self.fd, 65536)
                except OSError:
                    return chunks
                if not data:
                    return chunks
                chunks.append((time.monotonic(), data))

    def send(self, data):
        os.write(self.fd, data)

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def frames_of(chunks):
    frames = []
    last = None
    for t, data in chunks:
        if last is not None and t - last < GAP:
            frames[-1][1].extend(data)
        else:
            frames.append((t, bytearray(data)))
        last = t
    return frames


def measure(p, index, current, seconds):
    """Opens entry `index` from the menu standing on `current`, returns the
    scrolled frames' sizes, and goes back to the menu."""
    p.read_for(0.3)
    step = b"\x1b[B" if index >= current else b"\x1b[A"
    for _ in range(abs(index - current)):
        p.send(step)
        p.read_for(0.03)
    p.read_for(0.2)
    p.send(b"\r")
    frames = frames_of(p.read_for(seconds + 0.6))
    sizes = []
    if frames:
        t0 = frames[0][0]
        sizes = [len(b) for t, b in frames[1:] if t - t0 <= seconds]
    p.send(b" ")
    p.read_for(0.3)
    return sizes


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pakshow", default=os.path.join(SOURCE, "build", "dev", "viewer", "pakshow"))
    ap.add_argument("--pack", default=os.path.join(SOURCE, "pack"))
    ap.add_argument("--term", default="xterm-256color")
    ap.add_argument("--colorterm", default="")
    ap.add_argument("--seconds", type=float, default=6.0)
    ap.add_argument("--size", default="80x25")
    ap.add_argument("names", nargs="+")
    a = ap.parse_args()
    cols, rows = (int(v) for v in a.size.split("x"))
    names = catalogue_names(a.pack)
    env = {k: v for k, v in os.environ.items() if k not in ("COLORTERM", "TMUX")}
    env["TERM"] = a.term
    env.setdefault("LANG", "C.UTF-8")
    if a.colorterm:
        env["COLORTERM"] = a.colorterm
    p = Pty([os.path.abspath(a.pakshow)], env, a.pack, cols, rows)
    try:
        current = 0
        for name in a.names:
            sizes = measure(p, names.index(name), current, a.seconds)
            current = names.index(name)
            if sizes:
                mean = sum(sizes) / len(sizes)
                print(f"{name:14} frames {len(sizes):4}  bytes/frame {mean:7.1f}  largest {max(sizes)}")
            else:
                print(f"{name:14} no frames")
            sys.stdout.flush()
    finally:
        p.close()


if __name__ == "__main__":
    main()
