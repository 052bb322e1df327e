"""The terminal check program in a real terminal (tmux, 80x25): every glyph
and colour as the PC shows it, blink on a timer while it waits for a key, and
the terminal given back exactly as it was on every way out.

The program runs under a small shell script that records `stty -g` before
and after it and its exit status, so "restored" is checked from the
program's own terminal, not guessed from the screen.
"""

import os
import pty
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Session, rgb, samples  # noqa: E402
from common import TERMCHECK, PC_RGB, glyph  # noqa: E402

HEX = "0123456789ABCDEF"


WRAPPER = r"""#!/bin/sh
# Record the terminal's modes around the program and its exit status. The
# traps keep this shell alive through a Ctrl-C or Ctrl-\ meant for the
# program; they are not inherited by it.
trap : INT QUIT
# What a parent may have set to be ignored, inherited by the program.
[ -n "$IGNORE" ] && trap '' $IGNORE
ulimit -c 0
stty -g > "$DIR/before"
"$@"
echo $? > "$DIR/status"
stty -g > "$DIR/after"
# A dead pane is no longer the terminal the program left: stay.
exec sleep 300
"""


class TermcheckRun:
    """termcheck in a tmux pane under the recording wrapper."""

    def __init__(self, env=None, width=80, height=25):
        self.dir = tempfile.mkdtemp(prefix="termcheck-")
        wrapper = os.path.join(self.dir, "run.sh")
        with open(wrapper, "w") as f:
            f.write(WRAPPER)
        os.chmod(wrapper, 0o755)
        full_env = {"DIR": self.dir}
        full_env.update(env or {})
        self.session = Session(["/bin/sh", wrapper, TERMCHECK], width=width, height=height, env=full_env)

    def __enter__(self):
        self.session.start()
        return self

    def __exit__(self, *exc):
        self.session.kill()

    def file(self, name):
        try:
            with open(os.path.join(self.dir, name)) as f:
                return f.read().strip()
        except OSError:
            return None

    def wait_drawn(self):
        return self.session.wait_for_text("press a key")

    def pid(self):
        """The program's pid (the wrapper's child)."""
        return self.session.wait_until(lambda: self.session.child_pids(), what="the program to start")[0]

    def wait_ended(self, timeout=5.0):
        return self.session.wait_until(lambda: self.file("after"), timeout, what="the program to end")


class Restored:
    """Checks that a run left the terminal as it found it."""

    def assert_restored(self, run, status):
        s = run.session
        self.assertEqual(run.file("status"), str(status), "exit status")
        self.assertEqual(run.file("before"), run.file("after"), "terminal modes differ after the program")
        # tmux reads the program's last bytes in its own time.
        flags = ("alternate_on", "cursor_flag", "mouse_any_flag", "mouse_sgr_flag")
        want = {"alternate_on": False, "cursor_flag": True, "mouse_any_flag": False, "mouse_sgr_flag": False}
        try:
            s.wait_until(lambda: all(s.flag(f) == want[f] for f in flags), timeout=3, what="the terminal restored")
        except AssertionError:
            pass
        self.assertEqual({f: s.flag(f) for f in flags}, want, "the terminal's state after the program")

    def assert_taken(self, run):
        s = run.session
        flags = ("alternate_on", "cursor_flag", "mouse_any_flag", "mouse_sgr_flag")
        want = {"alternate_on": True, "cursor_flag": False, "mouse_any_flag": True, "mouse_sgr_flag": True}
        try:
            s.wait_until(lambda: all(s.flag(f) == want[f] for f in flags), timeout=3, what="the terminal taken")
        except AssertionError:
            pass
        self.assertEqual({f: s.flag(f) for f in flags}, want, "the terminal's state while the program runs")


class Screen(unittest.TestCase, Restored):
    def test_glyphs_colours_and_blink_then_a_key_restores(self):
        with TermcheckRun({"COLORTERM": "truecolor"}) as run:
            run.wait_drawn()
            self.assert_taken(run)
            self.assertNotEqual(run.session.tty_modes(), run.file("before"), "terminal still in its own modes")
            sc = run.session.screen()

            title = sc.text(0)
            self.assertTrue(title.startswith(" Terminal check: 256 characters"), title)
            for x in range(80):
                c = sc.cell(x, 0)
                self.assertEqual(rgb(c.bg), PC_RGB[1], f"title cell {x}")
                if c.ch != " ":
                    self.assertEqual(rgb(c.fg), PC_RGB[15], f"title cell {x}")

            for code in range(256):
                x, y = 8 + 2 * (code % 32), 2 + code // 32
                c = sc.cell(x, y)
                self.assertEqual(c.ch, glyph(code), f"character {code:02X}h")
                self.assertEqual(rgb(c.bg), PC_RGB[0], f"character {code:02X}h background")
                if c.ch != " ":
                    self.assertEqual(rgb(c.fg), PC_RGB[7], f"character {code:02X}h colour")

            for bg in range(8):
                for fg in range(16):
                    x, y = 8 + 4 * fg, 11 + bg
                    got = [(sc.cell(x + i, y).ch, rgb(sc.cell(x + i, y).fg), rgb(sc.cell(x + i, y).bg)) for i in range(3)]
                    want = [(ch, PC_RGB[fg], PC_RGB[bg]) for ch in (HEX[fg], "█", "▒")]
                    self.assertEqual(got, want, f"foreground {fg} on background {bg}")
            self.assertEqual(sc.text(24).strip(), "mouse: reporting")

            # Blink: every sample shows all sixteen cells lit or all hidden
            # to their background; over 1.6 s both phases come round a few
            # times, at about 267 ms each.
            phases = []
            for t, s in samples(run.session, 1.6):
                lit = []
                for fg in range(16):
                    bg = 7 - fg % 8
                    cells = [s.cell(8 + 4 * fg + i, 20) for i in range(3)]
                    for c in cells:
                        self.assertEqual(rgb(c.bg), PC_RGB[bg], f"blinking cell {fg} background")
                    shown = [c.ch for c in cells] == [HEX[fg], "♦", "█"] and rgb(cells[0].fg) == PC_RGB[fg]
                    hidden = all(c.ch == " " or rgb(c.fg) == PC_RGB[bg] for c in cells)
                    self.assertTrue(shown or hidden, f"blinking cell {fg} is neither lit nor hidden")
                    lit.append(shown)
                self.assertIn(len(set(lit)), (1, 2))
                if len(set(lit)) == 1:
                    phases.append((t, lit[0]))
            turns = [phases[i][0] for i in range(1, len(phases)) if phases[i][1] != phases[i - 1][1]]
            self.assertGreaterEqual(len(turns), 4, f"blink turned at {turns}")
            self.assertLessEqual(len(turns), 8, f"blink turned at {turns}")
            gaps = [b - a for a, b in zip(turns, turns[1:])]
            self.assertTrue(all(0.15 < g < 0.45 for g in gaps), f"blink phases lasted {gaps}")

            run.session.send_keys("x")
            run.wait_ended()
            self.assert_restored(run, 0)

    def test_256_colours_are_near_the_palette(self):
        with TermcheckRun({"COLORTERM": None}) as run:
            run.wait_drawn()
            sc = run.session.screen()
            for bg in range(8):
                for fg in range(16):
                    c = sc.cell(8 + 4 * fg + 1, 11 + bg)
                    self.assertIsInstance(c.fg, int, "a palette index, not RGB")
                    for got, want in ((rgb(c.fg), PC_RGB[fg]), (rgb(c.bg), PC_RGB[bg])):
                        self.assertTrue(all(abs(a - b) <= 24 for a, b in zip(got, want)),
                                        f"fg {fg} bg {bg}: {got} for {want}")
            run.session.send_keys("Enter")
            run.wait_ended()
            self.assert_restored(run, 0)


class WaysOut(unittest.TestCase, Restored):
    def test_keys_end_it(self):
        # A lone Esc must not wait for a sequence that never comes; an
        # extended key ends it like any other.
        for key in ("Escape", "Up", "F12", "q"):
            with self.subTest(key=key), TermcheckRun() as run:
                run.wait_drawn()
                pressed = time.monotonic()
                run.session.send_keys(key)
                run.session.wait_until(lambda: run.file("status"), what="the program to end")
                self.assertLess(time.monotonic() - pressed, 1.0)
                run.wait_ended()
                self.assert_restored(run, 0)

    def test_signals_restore_then_kill(self):
        cases = [
            ("SIGTERM", signal.SIGTERM, None),
            ("SIGHUP", signal.SIGHUP, None),
            ("Ctrl-C", signal.SIGINT, "C-c"),
            ("Ctrl-\\", signal.SIGQUIT, "C-\\"),
            ("a crash", signal.SIGSEGV, None),
            ("an abort", signal.SIGABRT, None),
        ]
        # Every other signal whose default ends the process.
        for sig in ("SIGUSR1", "SIGUSR2", "SIGALRM", "SIGXCPU", "SIGXFSZ", "SIGVTALRM", "SIGPROF", "SIGSYS",
                    "SIGTRAP", "SIGIO", "SIGPWR", "SIGSTKFLT", "SIGPIPE", "SIGRTMIN", "SIGRTMAX"):
            cases.append((sig, getattr(signal, sig), None))
        cases.append(("SIGRTMIN+5", signal.SIGRTMIN + 5, None))
        for name, sig, key in cases:
            with self.subTest(name), TermcheckRun() as run:
                run.wait_drawn()
                if key:
                    run.session.send_keys(key)
                else:
                    os.kill(run.pid(), sig)
                run.wait_ended()
                self.assert_restored(run, 128 + sig)

    def test_signals_the_parent_ignored_stay_ignored(self):
        with TermcheckRun(env={"IGNORE": "USR1 TERM ALRM"}) as run:
            run.wait_drawn()
            for sig in (signal.SIGUSR1, signal.SIGTERM, signal.SIGALRM):
                os.kill(run.pid(), sig)
            time.sleep(0.3)
            self.assertIsNone(run.file("status"), "an ignored signal ended the program")
            run.session.send_keys("q")
            run.wait_ended()
            self.assert_restored(run, 0)

    def test_terminal_events_are_not_keys(self):
        with TermcheckRun() as run:
            run.wait_drawn()
            run.session.send_bytes(
                b"\x1b[<0;5;5M\x1b[<0;5;5m\x1b[<35;70;20M\x1b[<64;1;1M"  # mouse press, release, motion, wheel
                b"\x1b[I\x1b[O"  # focus in, out
                b"\x1b]11;rgb:0000/0000/0000\x07"  # a colour reply
                b"\x1b[?62;22c"  # device attributes
            )
            time.sleep(0.4)
            self.assertIsNone(run.file("status"), "a terminal event ended the program")
            self.assertTrue(run.session.flag("alternate_on"))
            run.session.send_keys("Enter")
            run.wait_ended()
            self.assert_restored(run, 0)

    def test_suspend_restores_and_resume_repaints(self):
        # Under a job-control shell, as a person would: Ctrl-Z, then fg. The
        # program is the job itself, as when a person types its name.
        run = TermcheckRun()
        shell = Session(["bash", "--norc", "--noprofile", "--noediting", "-i"], env={"DIR": run.dir})
        run.session = shell
        with shell:
            shell.wait_until(lambda: shell.text().strip(), what="the shell's prompt")
            shell.send_text("stty -g > $DIR/before")
            shell.send_keys("Enter")
            shell.wait_until(lambda: run.file("before"), what="the modes before")
            shell.send_text(TERMCHECK)
            shell.send_keys("Enter")
            run.wait_drawn()
            self.assert_taken(run)
            (pid,) = shell.child_pids()

            shell.send_keys("C-z")
            shell.wait_until(lambda: "Stopped" in shell.text(), what="the shell to report the job stopped")
            self.assert_state(shell, alternate_on=False, cursor_flag=True, mouse_any_flag=False)
            with open(f"/proc/{pid}/stat") as f:
                self.assertEqual(f.read().rsplit(")", 1)[1].split()[0], "T", "the program is not stopped")

            shell.send_text("fg")
            shell.send_keys("Enter")
            run.wait_drawn()
            self.assert_taken(run)
            sc = shell.screen()
            self.assertEqual(sc.cell(8 + 2 * (0x41 % 32), 2 + 0x41 // 32).ch, "A", "not repainted")
            shell.send_keys("q")
            shell.wait_until(lambda: not shell.child_pids(), what="the program to end")
            # fg's status is the job's.
            shell.send_text("echo $? > $DIR/status; stty -g > $DIR/after")
            shell.send_keys("Enter")
            run.wait_ended()
            self.assert_restored(run, 0)

    def test_suspend_without_job_control_goes_on(self):
        # No shell can resume an orphaned process group, so the system
        # ignores the stop: the program must take the terminal back and go on.
        with TermcheckRun() as run:
            run.wait_drawn()
            run.session.send_keys("C-z")
            time.sleep(0.3)
            self.assert_taken(run)
            run.wait_drawn()
            run.session.send_keys("q")
            run.wait_ended()
            self.assert_restored(run, 0)

    def assert_state(self, s, **want):
        try:
            s.wait_until(lambda: all(s.flag(f) == v for f, v in want.items()), timeout=3, what=str(want))
        except AssertionError:
            pass
        self.assertEqual({f: s.flag(f) for f in want}, want)

    def test_resize_cut_notice_centring_and_back(self):
        with TermcheckRun() as run:
            run.wait_drawn()
            s = run.session

            # Smaller: the top left part shows, the last row is the notice.
            s.resize(60, 20)
            s.wait_until(lambda: "(now 60x20)" in s.text(), what="the size notice")
            sc = s.screen()
            self.assertEqual(sc.find("Terminal check"), (1, 0))
            self.assertTrue(sc.text(19).startswith("Needs an 80x25 terminal (now 60x20); Esc leaves"), sc.text(19))
            self.assertTrue(sc.cell(0, 19).reverse, "the notice is in reverse video")
            self.assertIsNone(sc.find("press a key"), "cut at the right")

            # Too small for any of it: the notice alone, and keys but Esc go nowhere.
            s.resize(10, 4)
            s.wait_until(lambda: " ".join(s.text().split()) == "Needs 80x25; Esc leaves", what="the notice alone")
            s.send_keys("q")
            time.sleep(0.3)
            self.assertIsNone(run.file("status"), "a key typed at the notice alone reached the program")

            s.resize(100, 31)
            pos = s.wait_for_text("Terminal check")
            self.assertEqual(pos, (11, 3), "the screen is centred")
            sc = s.screen()
            for x, y in ((9, 3), (90, 3), (50, 2), (50, 28)):
                self.assertEqual((sc.cell(x, y).ch, sc.cell(x, y).bg), (" ", None), f"margin cell {x},{y}")

            # One row short: rows 0-23 and nothing over them.
            s.resize(80, 24)
            s.wait_until(lambda: s.screen().find("Terminal check") == (1, 0), what="the screen at the top left")
            self.assertNotIn("Needs", s.text())
            s.send_keys("q")
            run.wait_ended()
            self.assert_restored(run, 0)


class NotATerminal(unittest.TestCase):
    """Refusals: one line on stderr, status 1, and the terminal untouched."""

    def run_on_pty(self, env, stdout_to_pipe=False):
        master, slave = pty.openpty()
        try:
            before = termios.tcgetattr(slave)
            full_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}
            full_env.update({k: v for k, v in env.items() if v is not None})
            p = subprocess.run([TERMCHECK], stdin=slave, stdout=subprocess.PIPE if stdout_to_pipe else slave,
                               stderr=subprocess.PIPE, env=full_env, timeout=10)
            self.assertEqual(termios.tcgetattr(slave), before, "the terminal's modes were changed")
            ready, _, _ = select.select([master], [], [], 0.2)
            self.assertEqual(ready, [], "something was written to the terminal")
            return p
        finally:
            os.close(master)
            os.close(slave)

    def assert_one_line(self, p, text):
        err = p.stderr.decode()
        self.assertEqual(p.returncode, 1)
        self.assertEqual(err.count("\n"), 1, err)
        self.assertTrue(err.startswith("termcheck: "), err)
        self.assertIn(text, err)

    def test_refusals(self):
        cases = [
            ("stdout is a pipe", {"TERM": "xterm"}, True, "standard output is not a terminal"),
            ("unknown TERM", {"TERM": "no-such-terminal-here"}, False, "no-such-terminal-here"),
            ("TERM not set", {"TERM": None}, False, "TERM is not set"),
            ("a dumb terminal", {"TERM": "dumb"}, False, "dumb"),
        ]
        for name, env, to_pipe, text in cases:
            with self.subTest(name):
                p = self.run_on_pty(env, to_pipe)
                self.assert_one_line(p, text)
                self.assertEqual(p.stdout or b"", b"")

    def test_stdin_not_a_terminal(self):
        p = subprocess.run([TERMCHECK], stdin=subprocess.DEVNULL, capture_output=True,
                           env={"TERM": "xterm", "PATH": "/usr/bin:/bin"}, timeout=10)
        self.assertEqual(p.returncode, 1)
        self.assertEqual(p.stderr.decode(), "termcheck: standard input is not a terminal\n")
        self.assertEqual(p.stdout, b"")


if __name__ == "__main__":
    if not os.access(TERMCHECK, os.X_OK):
        sys.exit(f"{TERMCHECK} is not built (set PAKSHOW_BUILD to the build folder)")
    unittest.main(verbosity=2)
