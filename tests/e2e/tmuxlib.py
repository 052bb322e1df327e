"""Run programs in a real terminal for end-to-end tests: tmux.

Each Session starts a tmux server of its own on a private socket (tmux -L),
with no configuration file, no status line and a fixed window size, so tests
never touch a user's tmux, never see each other's windows, and start from
the same terminal every time. What the program drew is read back with
capture-pane, escapes included, and parsed into cells with their colours.

    from tmuxlib import Session

    with Session(["./termcheck"], env={"COLORTERM": "truecolor"}) as s:
        s.wait_for_text("press a key")
        screen = s.screen()
        assert screen.cell(0, 0).bg == (0, 0, 170)
        s.send_keys("q")
        s.wait_until(lambda: s.pane_dead(), what="the program to end")

Colours in a Cell are None (the terminal's default), an int (a palette
index 0-255; the 16 basic SGR colours are 0-15) or an (r, g, b) tuple.
rgb() turns any of them into (r, g, b) with xterm's default palette.

Waiting is always bounded: wait_until() raises WaitTimeout after its
timeout, with the last screen in the message, so a test fails and never
hangs.
"""

from __future__ import annotations

import os
import re
import shlex
import shutil
import subprocess
import time
import unicodedata
import uuid
from dataclasses import dataclass, field
from typing import Callable, Iterable, Optional, Sequence, TypeVar, Union

Color = Union[None, int, tuple]
T = TypeVar("T")

TMUX = shutil.which("tmux") or "tmux"


class WaitTimeout(AssertionError):
    """A wait_until() ran out of time; the message shows the last screen."""


class TmuxError(RuntimeError):
    """A tmux command failed."""


# ---- cells and screens ------------------------------------------------------


@dataclass
class Cell:
    """One character cell as tmux shows it."""

    ch: str = " "
    fg: Color = None
    bg: Color = None
    bold: bool = False
    dim: bool = False
    italic: bool = False
    underline: bool = False
    blink: bool = False
    reverse: bool = False
    hidden: bool = False
    strike: bool = False

    def same_look(self, other: "Cell") -> bool:
        """Same attributes and colours, whatever the character."""
        return all(getattr(self, f) == getattr(other, f) for f in _LOOK_FIELDS)


_LOOK_FIELDS = ("fg", "bg", "bold", "dim", "italic", "underline", "blink", "reverse", "hidden", "strike")


@dataclass
class Screen:
    """The pane's cells, rows[y][x], each row exactly width cells wide."""

    width: int
    height: int
    rows: list = field(default_factory=list)

    def cell(self, x: int, y: int) -> Cell:
        return self.rows[y][x]

    def text(self, y: int) -> str:
        """Row y as text, one character per cell (a wide glyph's second cell is '')."""
        return "".join(c.ch for c in self.rows[y])

    def all_text(self) -> str:
        return "\n".join(self.text(y) for y in range(self.height))

    def find(self, needle: str) -> Optional[tuple]:
        """(x, y) of the first cell where needle starts, or None."""
        for y in range(self.height):
            x = self.text(y).find(needle)
            if x >= 0:
                return (x, y)
        return None


_SGR = re.compile(r"\x1b\[([0-9;:]*)m")
_OTHER_ESCAPE = re.compile(r"\x1b(\[[0-?]*[ -/]*[@-~]|\][^\x07\x1b]*(\x07|\x1b\\)|[()][0-9A-Za-z]|[=>78])")


def _int(text: str) -> int:
    return int(text) if text.isdigit() else 0


def _set_color(cell: Cell, which: int, color: Color) -> None:
    if which == 38:
        cell.fg = color
    elif which == 48:
        cell.bg = color
    # 58, the underline colour, is not kept


def apply_sgr(cell: Cell, text: str) -> None:
    """Apply the parameters of one SGR sequence (the text between CSI and m) to cell.

    Both forms of extended colours are taken: 38;5;n and 38;2;r;g;b, and the
    colon forms 38:5:n, 38:2:r:g:b and 38:2::r:g:b.
    """
    groups = text.split(";") if text else ["0"]
    i = 0
    while i < len(groups):
        g = groups[i]
        if ":" in g:
            sub = g.split(":")
            head = _int(sub[0])
            if head in (38, 48, 58):
                color: Color = None
                if len(sub) >= 3 and sub[1] == "5":
                    color = _int(sub[2])
                elif len(sub) >= 5 and sub[1] == "2":
                    color = tuple(_int(v) for v in sub[-3:])
                _set_color(cell, head, color)
            elif head == 4:
                cell.underline = _int(sub[1]) != 0
            i += 1
            continue
        p = _int(g)
        if p in (38, 48, 58):
            kind = groups[i + 1] if i + 1 < len(groups) else ""
            if kind == "5" and i + 2 < len(groups):
                _set_color(cell, p, _int(groups[i + 2]))
                i += 3
            elif kind == "2" and i + 4 < len(groups):
                _set_color(cell, p, tuple(_int(v) for v in groups[i + 2 : i + 5]))
                i += 5
            else:
                i = len(groups)
            continue
        if p == 0:
            fresh = Cell()
            for f in _LOOK_FIELDS:
                setattr(cell, f, getattr(fresh, f))
        elif p == 1:
            cell.bold = True
        elif p == 2:
            cell.dim = True
        elif p == 3:
            cell.italic = True
        elif p in (4, 21):
            cell.underline = True
        elif p in (5, 6):
            cell.blink = True
        elif p == 7:
            cell.reverse = True
        elif p == 8:
            cell.hidden = True
        elif p == 9:
            cell.strike = True
        elif p == 22:
            cell.bold = cell.dim = False
        elif p == 23:
            cell.italic = False
        elif p == 24:
            cell.underline = False
        elif p == 25:
            cell.blink = False
        elif p == 27:
            cell.reverse = False
        elif p == 28:
            cell.hidden = False
        elif p == 29:
            cell.strike = False
        elif 30 <= p <= 37:
            cell.fg = p - 30
        elif p == 39:
            cell.fg = None
        elif 40 <= p <= 47:
            cell.bg = p - 40
        elif p == 49:
            cell.bg = None
        elif 90 <= p <= 97:
            cell.fg = p - 90 + 8
        elif 100 <= p <= 107:
            cell.bg = p - 100 + 8
        i += 1


def char_width(ch: str) -> int:
    """Cells a character takes: 2 for wide East Asian forms, 0 for combining marks."""
    if unicodedata.combining(ch):
        return 0
    return 2 if unicodedata.east_asian_width(ch) in ("W", "F") else 1


def parse_capture(text: str, width: int, height: int) -> Screen:
    """Parse `capture-pane -p -e -N` output into a Screen of width x height cells.

    The pen carries over from one line to the next, as tmux writes it; rows
    shorter than width are filled with default blanks.
    """
    screen = Screen(width, height)
    pen = Cell()
    lines = text.split("\n")
    for y in range(height):
        line = lines[y] if y < len(lines) else ""
        row = []
        pos = 0
        while pos < len(line):
            if line[pos] == "\x1b":
                m = _SGR.match(line, pos)
                if m:
                    apply_sgr(pen, m.group(1))
                    pos = m.end()
                    continue
                m = _OTHER_ESCAPE.match(line, pos)
                pos = m.end() if m else pos + 1
                continue
            ch = line[pos]
            pos += 1
            w = char_width(ch)
            if w == 0 and row:
                row[-1].ch += ch
                continue
            cell = Cell(**{f: getattr(pen, f) for f in _LOOK_FIELDS})
            cell.ch = ch
            row.append(cell)
            if w == 2:
                row.append(Cell(ch="", **{f: getattr(pen, f) for f in _LOOK_FIELDS}))
        while len(row) < width:
            row.append(Cell())
        screen.rows.append(row[:width])
    return screen


# ---- colours ----------------------------------------------------------------

_XTERM_BASE = [
    (0, 0, 0), (205, 0, 0), (0, 205, 0), (205, 205, 0), (0, 0, 238), (205, 0, 205), (0, 205, 205), (229, 229, 229),
    (127, 127, 127), (255, 0, 0), (0, 255, 0), (255, 255, 0), (92, 92, 255), (255, 0, 255), (0, 255, 255),
    (255, 255, 255),
]


def xterm256_rgb(index: int) -> tuple:
    """xterm's default colour for a 256-colour palette index."""
    if index < 16:
        return _XTERM_BASE[index]
    if index < 232:
        i = index - 16
        levels = (0, 95, 135, 175, 215, 255)
        return (levels[i // 36], levels[(i // 6) % 6], levels[i % 6])
    g = 8 + 10 * (index - 232)
    return (g, g, g)


def rgb(color: Color, default: tuple = None) -> Optional[tuple]:
    """A cell colour as (r, g, b); default for the terminal's default colour."""
    if color is None:
        return default
    if isinstance(color, int):
        return xterm256_rgb(color)
    return tuple(color)


# ---- the session ------------------------------------------------------------


def _base_env(extra: Optional[dict]) -> dict:
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": os.environ.get("HOME", "/tmp"),
        "LANG": "C.UTF-8",
        "LC_ALL": "C.UTF-8",
    }
    for k, v in (extra or {}).items():
        if v is None:
            env.pop(k, None)
        else:
            env[k] = v
    return env


class Session:
    """One program in one tmux pane, on a tmux server of its own.

    command: argv list (or a shell string) run in the pane.
    env: variables for the program; None as a value removes a variable.
         The pane starts from a small fixed environment (PATH, HOME, a UTF-8
         locale), never the caller's, so a test sees the same terminal
         everywhere. TERM is set by tmux to `term`.
    remain: keep the pane after the program ends, so its screen and the
         files it left can still be looked at.
    """

    def __init__(
        self,
        command: Union[str, Sequence[str]],
        width: int = 80,
        height: int = 25,
        env: Optional[dict] = None,
        cwd: Optional[str] = None,
        term: str = "tmux-256color",
        remain: bool = True,
    ):
        self.command = command if isinstance(command, str) else shlex.join(command)
        self.width = width
        self.height = height
        self.env = _base_env(env)
        self.cwd = cwd
        self.term = term
        self.remain = remain
        self.socket = f"pakshow-{os.getpid()}-{uuid.uuid4().hex[:10]}"
        self.started = False

    # -- life --

    def __enter__(self) -> "Session":
        self.start()
        return self

    def __exit__(self, *exc) -> None:
        self.kill()

    def start(self) -> None:
        env_args = []
        for k, v in self.env.items():
            env_args += ["-e", f"{k}={v}"]
        cwd_args = ["-c", self.cwd] if self.cwd else []
        self._run(
            "-f", "/dev/null", "start-server", ";",
            "set-option", "-g", "default-terminal", self.term, ";",
            "set-option", "-g", "status", "off", ";",
            "set-option", "-g", "remain-on-exit", "on" if self.remain else "off", ";",
            "set-option", "-g", "history-limit", "0", ";",
            "set-option", "-sg", "escape-time", "0", ";",
            "new-session", "-d", "-s", "main", "-x", str(self.width), "-y", str(self.height),
            *cwd_args, *env_args, self.command,
            server_env=self.env,
        )  # fmt: skip
        self.started = True

    def kill(self) -> None:
        if self.started:
            self.started = False
            subprocess.run([TMUX, "-L", self.socket, "kill-server"], capture_output=True, timeout=10)

    def _run(self, *args: str, server_env: Optional[dict] = None, check: bool = True) -> str:
        r = subprocess.run(
            [TMUX, "-L", self.socket, *args],
            capture_output=True,
            text=True,
            timeout=20,
            env=server_env or self.env,
        )
        if check and r.returncode != 0:
            raise TmuxError(f"tmux {' '.join(args)}: {r.stderr.strip()}")
        return r.stdout

    # -- input --

    def send_keys(self, *keys: str) -> None:
        """Keys by tmux name ("Enter", "Escape", "Up", "C-c", "F1") or plain words."""
        self._run("send-keys", "-t", "main", *keys)

    def send_text(self, text: str) -> None:
        """Text typed literally, character by character."""
        self._run("send-keys", "-t", "main", "-l", text)

    def send_bytes(self, data: bytes) -> None:
        """Raw bytes into the pane's input, exactly as given (escapes included)."""
        if data:
            self._run("send-keys", "-t", "main", "-H", *(f"{b:02x}" for b in data))

    def resize(self, width: int, height: int) -> None:
        self._run("resize-window", "-t", "main", "-x", str(width), "-y", str(height))
        self.width, self.height = width, height

    # -- output --

    def capture(self, escapes: bool = True) -> str:
        """The visible pane as text, trailing blanks kept, with SGR escapes when asked."""
        args = ["capture-pane", "-p", "-N", "-t", "main"]
        if escapes:
            args.insert(2, "-e")
        return self._run(*args)

    def screen(self) -> Screen:
        w, h = self.size()
        return parse_capture(self.capture(True), w, h)

    def text(self) -> str:
        return self.capture(False)

    def display(self, fmt: str) -> str:
        """A tmux format for the pane, e.g. "#{alternate_on}"."""
        return self._run("display-message", "-p", "-t", "main", fmt).rstrip("\n")

    def flag(self, name: str) -> bool:
        """A pane flag such as alternate_on, cursor_flag, mouse_any_flag, mouse_sgr_flag."""
        return self.display("#{" + name + "}") == "1"

    def size(self) -> tuple:
        w, h = self.display("#{pane_width} #{pane_height}").split()
        return int(w), int(h)

    def pane_pid(self) -> int:
        return int(self.display("#{pane_pid}"))

    def pane_tty(self) -> str:
        return self.display("#{pane_tty}")

    def pane_dead(self) -> bool:
        return self.display("#{pane_dead}") == "1"

    def child_pids(self, pid: Optional[int] = None) -> list:
        """The children of pid (the pane's process when None), from /proc."""
        pid = self.pane_pid() if pid is None else pid
        try:
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                return [int(p) for p in f.read().split()]
        except OSError:
            return []

    def tty_modes(self) -> str:
        """`stty -g` of the pane's terminal, read from outside the program."""
        with open(self.pane_tty(), "rb") as tty:
            r = subprocess.run(["stty", "-g"], stdin=tty, capture_output=True, text=True, timeout=10)
        return r.stdout.strip()

    # -- waiting --

    def wait_until(
        self,
        predicate: Callable[[], T],
        timeout: float = 5.0,
        interval: float = 0.02,
        what: str = "the condition",
    ) -> T:
        """Poll predicate until it returns something true, and return that.

        Raises WaitTimeout after timeout seconds, showing the last screen.
        """
        deadline = time.monotonic() + timeout
        while True:
            value = predicate()
            if value:
                return value
            if time.monotonic() >= deadline:
                try:
                    shown = self.text()
                except (TmuxError, subprocess.SubprocessError):
                    shown = "(no screen)"
                raise WaitTimeout(f"waited {timeout:.1f}s for {what}; the screen:\n{shown}")
            time.sleep(interval)

    def wait_for_text(self, needle: str, timeout: float = 5.0) -> tuple:
        """Wait until needle is on the screen; its (x, y)."""
        return self.wait_until(lambda: self.screen().find(needle), timeout, what=repr(needle))


def samples(session: Session, seconds: float, interval: float = 0.02) -> Iterable:
    """(time, Screen) pairs captured every interval for seconds."""
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        yield time.monotonic() - start, session.screen()
        time.sleep(interval)
