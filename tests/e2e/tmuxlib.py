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

A program is best started from a Shell, as a person starts it; its
assert_restored() is the one check that the terminal was given back. Pass
the test case to start() so that the server is killed however the test ends.
"""

from __future__ import annotations

import atexit
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
import unicodedata
import uuid
from dataclasses import dataclass, field
from typing import Callable, Iterable, Optional, Sequence, TypeVar, Union

from common import installed

Color = Union[None, int, tuple]
T = TypeVar("T")

TMUX = installed("tmux", "tmux")
# The pane's modes are read from outside with stty; a Shell is dash.
STTY = installed("stty", "coreutils")
SH = installed("sh", "dash")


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

# Servers not killed yet. Whatever way a run ends (an error in setUpClass, a
# script that stops half way), none outlives it.
_live: set = set()


@atexit.register
def _kill_left_servers() -> None:
    for session in list(_live):
        session.kill()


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

    def start(self, owner=None) -> None:
        """Start the server and the pane. owner, a unittest.TestCase, gets the
        server's kill as a cleanup at once, so that nothing that fails later in
        its setUp (where tearDown is not run) can leave the server behind."""
        env_args = []
        for k, v in self.env.items():
            env_args += ["-e", f"{k}={v}"]
        cwd_args = ["-c", self.cwd] if self.cwd else []
        # Marked started before tmux is asked, so that a server that came up
        # while the command failed is still killed.
        self.started = True
        _live.add(self)
        if owner is not None:
            owner.addCleanup(self.kill)
        try:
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
        except BaseException:
            self.kill()
            raise

    def kill(self) -> None:
        if self.started:
            self.started = False
            _live.discard(self)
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
            r = subprocess.run([STTY, "-g"], stdin=tty, capture_output=True, text=True, timeout=10)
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

    def wait_span(
        self,
        predicate: Callable[[], object],
        timeout: float = 5.0,
        interval: float = 0.02,
        what: str = "the condition",
        since: Optional[float] = None,
    ) -> tuple:
        """Wait as wait_until does; (earliest, latest), the span of
        time.monotonic() in which predicate came to hold: after the last look
        that did not see it began (or since, a moment known to come before
        it; the call by default), and before the first that did ended. Each
        look reads the pane through tmux, which on a busy machine can take a
        good part of a second, so times are measured between such spans."""
        marks = {"earliest": time.monotonic() if since is None else since}

        def looked():
            began = time.monotonic()
            if predicate():
                marks["latest"] = time.monotonic()
                return True
            marks["earliest"] = began
            return False

        self.wait_until(looked, timeout, interval, what)
        return marks["earliest"], marks["latest"]

    def wait_for_text(self, needle: str, timeout: float = 5.0) -> tuple:
        """Wait until needle is on the screen; its (x, y)."""
        return self.wait_until(lambda: self.screen().find(needle), timeout, what=repr(needle))


def timed_read(read: Callable[[], T]) -> tuple:
    """(began, ended, value) of one read of the pane. The pane was read at some
    moment between the two times; on a busy machine a read through tmux can
    take a good part of a second, so the value's time is only known that well."""
    began = time.monotonic()
    value = read()
    return began, time.monotonic(), value


def first_held(reads: Sequence[tuple], test: Callable, since: float) -> Optional[tuple]:
    """(earliest, latest): the span in which test first held, from timed reads
    in order; since is a moment known to come before it. It came after the
    last read that did not see it began, and before the first that did ended."""
    earliest = since
    for began, ended, value in reads:
        if test(value):
            return earliest, ended
        earliest = began
    return None


def apart(first: tuple, then: tuple) -> tuple:
    """(least, most) time from an event in span first to one in span then."""
    return then[0] - first[1], then[1] - first[0]


def samples(session: Session, seconds: float, interval: float = 0.02) -> Iterable:
    """(time, Screen) pairs captured every interval for seconds."""
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        yield time.monotonic() - start, session.screen()
        time.sleep(interval)


# ---- programs started from a shell -----------------------------------------

# The pane's modes a program may change and must give back.
PANE_FLAGS = ("alternate_on", "cursor_flag", "insert_flag", "keypad_cursor_flag", "keypad_flag",
              "mouse_any_flag", "mouse_button_flag", "mouse_all_flag", "mouse_standard_flag",
              "mouse_sgr_flag", "mouse_utf8_flag", "origin_flag", "wrap_flag",
              "scroll_region_upper", "scroll_region_lower")

# The shell's start-up file. A program is started by run(), which marks that
# the shell is past it once it ends or stops (a Ctrl-C that ends it ends run()
# too, without the mark; by then it has been seen as the shell's child).
# Each run starts on a cleared screen, its first line row 0.
SHELL_INIT = r"""ulimit -c 0
run() {
    printf '\033[H\033[2J'
    "$@"
    _status=$?
    : > "$RUN_DIR/past"
    return "$_status"
}
"""


class Shell(Session):
    """A plain shell in a tmux pane, from which programs are started as a
    person starts them (the program is the shell's job itself), so that what
    a program leaves behind is what the next command gets.

    The shell is dash: it keeps no line editor between the program and the
    terminal, so the modes read from outside are exactly the ones the program
    left. With job_control off, a program runs in the shell's orphaned
    process group, where the system discards Ctrl-Z's stop.

        with Shell(cwd=PACK) as sh:         # or sh.start(self) in a setUp
            sh.launch([PAKSHOW])
            ...
            sh.send_keys("Escape")
            sh.assert_restored(0)
    """

    def __init__(self, width: int = 80, height: int = 25, env: Optional[dict] = None,
                 cwd: Optional[str] = None, term: str = "tmux-256color", job_control: bool = True):
        self.dir = tempfile.mkdtemp(prefix="pakshow-e2e-")
        init = os.path.join(self.dir, "init")
        with open(init, "w") as f:
            f.write(SHELL_INIT + ("" if job_control else "set +m\n"))
        shell_env = {"ENV": init, "RUN_DIR": self.dir}
        shell_env.update(env or {})
        super().__init__([SH], width=width, height=height, env=shell_env, cwd=cwd, term=term)
        self.marks = 0
        self.launched = None

    def start(self, owner=None) -> None:
        super().start(owner)
        try:
            self.shell = self.pane_pid()
            self.wait_until(lambda: self.text().strip() in ("$", "#"), what="the shell's prompt")
            self.answers()
            self.modes = self.tty_modes()
            self.flags = self.pane_flags()
        except BaseException:
            self.kill()
            raise

    def kill(self) -> None:
        super().kill()
        shutil.rmtree(self.dir, ignore_errors=True)

    def type_line(self, line: str) -> None:
        self.send_text(line)
        self.send_keys("Enter")

    # -- a program's run --

    def launch(self, argv: Sequence[str]) -> None:
        """Type the command that runs argv; back once the program has started
        (or, quick as it may be, already ended)."""
        past = os.path.join(self.dir, "past")
        try:
            os.remove(past)
        except FileNotFoundError:
            pass
        self.launched = time.monotonic()
        self.type_line("run " + shlex.join(argv))
        self.wait_until(lambda: self.child_pids(self.shell) or os.path.exists(past), what="the program to start")

    def program_pid(self, timeout: float = 5.0) -> int:
        """The running program's pid."""
        return self.wait_until(lambda: (self.child_pids(self.shell) or [None])[0], timeout,
                               what="the program to start")

    def process_state(self, pid: int) -> Optional[str]:
        """The state letter of /proc/PID/stat ("T" when stopped); None once gone."""
        try:
            with open(f"/proc/{pid}/stat") as f:
                return f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            return None

    def ended(self) -> bool:
        """The program has ended (a stopped one is still the shell's child)."""
        return not self.child_pids(self.shell)

    def wait_ended(self, timeout: float = 5.0) -> None:
        self.wait_until(self.ended, timeout, what="the program to end")

    # -- the terminal given back --

    def pane_flags(self) -> dict:
        return dict(zip(PANE_FLAGS, self.display(" ".join("#{%s}" % f for f in PANE_FLAGS)).split()))

    def answers(self) -> int:
        """The shell takes a command; the exit status of the last one before
        it. The answer differs from what is typed, so only the shell's answer
        is found."""
        self.marks += 1
        mark = 1000 * self.marks
        self.type_line('echo "status $?, mark-$((%d + 1))."' % mark)
        answer = re.compile(r"status (\d+), mark-%d\." % (mark + 1))
        found = self.wait_until(lambda: answer.search(self.text()), what="the shell's answer")
        return int(found.group(1))

    def assert_restored(self, status: Optional[int] = 0, timeout: float = 5.0) -> None:
        """The program ended with status (any, when None) and left the terminal
        exactly as the shell had it."""
        self.wait_ended(timeout)
        got = self.assert_shell_has_terminal()
        if status is not None:
            assert got == status, f"exit status {got}, expected {status}"

    def assert_shell_has_terminal(self) -> int:
        """The terminal as the shell had it before the program (after it ended,
        or while it is stopped): every mode flag of the pane, the tty's modes,
        and a shell that takes the next command. The last command's status."""
        # tmux reads the program's last bytes in its own time.
        try:
            self.wait_until(lambda: self.pane_flags() == self.flags, 3, what="the pane's modes back")
        except WaitTimeout:
            now = self.pane_flags()
            raise AssertionError("pane modes left changed: " + ", ".join(
                f"{k} {self.flags[k]} -> {now[k]}" for k in PANE_FLAGS if now[k] != self.flags[k])) from None
        assert self.tty_modes() == self.modes, "the tty's modes differ from the shell's"
        return self.answers()
