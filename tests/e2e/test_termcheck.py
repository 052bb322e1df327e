"""The terminal check program in a real terminal (tmux, 80x25): every glyph
and colour as the PC shows it, blink on a timer while it waits for a key, and
the terminal given back exactly as it was on every way out.

The program is started from a shell in the pane, as a person starts it, and
"restored" is checked from the terminal itself (its modes, the pane's modes,
the shell taking the next command), not guessed from the screen.
"""

import os
import pty
import select
import signal
import subprocess
import sys
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Shell, rgb, samples  # noqa: E402
from common import TERMCHECK, PC_RGB, glyph, require  # noqa: E402

HEX = "0123456789ABCDEF"


class TermcheckRun:
    """termcheck started from a shell in a tmux pane."""

    def __init__(self, env=None, width=80, height=25, job_control=True):
        self.session = Shell(width=width, height=height, env=env, job_control=job_control)

    def __enter__(self):
        self.session.start()
        self.session.launch([TERMCHECK])
        return self

    def __exit__(self, *exc):
        self.session.kill()

    def wait_drawn(self):
        return self.session.wait_for_text("press a key")

    def pid(self):
        return self.session.program_pid()

    def wait_ended(self, timeout=5.0):
        self.session.wait_ended(timeout)


class Restored:
    """Checks of the terminal while the program has it, and after."""

    def assert_restored(self, run, status):
        run.session.assert_restored(status)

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
            self.assertNotEqual(run.session.tty_modes(), run.session.modes, "terminal still in its own modes")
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
                run.wait_ended()
                self.assertLess(time.monotonic() - pressed, 1.0)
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
        with Shell() as shell:
            shell.launch(["sh", "-c", "trap '' USR1 TERM ALRM; exec \"$0\"", TERMCHECK])
            shell.wait_for_text("press a key")
            for sig in (signal.SIGUSR1, signal.SIGTERM, signal.SIGALRM):
                os.kill(shell.program_pid(), sig)
            time.sleep(0.3)
            self.assertFalse(shell.ended(), "an ignored signal ended the program")
            shell.send_keys("q")
            shell.assert_restored(0)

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
            self.assertFalse(run.session.ended(), "a terminal event ended the program")
            self.assertTrue(run.session.flag("alternate_on"))
            run.session.send_keys("Enter")
            run.wait_ended()
            self.assert_restored(run, 0)

    def test_suspend_restores_and_resume_repaints(self):
        # Under a job-control shell, as a person would: Ctrl-Z, then fg.
        with TermcheckRun() as run:
            shell = run.session
            run.wait_drawn()
            self.assert_taken(run)
            pid = run.pid()

            shell.send_keys("C-z")
            shell.wait_until(lambda: "Stopped" in shell.text(), what="the shell to report the job stopped")
            self.assertEqual(shell.process_state(pid), "T", "the program is not stopped")
            shell.assert_shell_has_terminal()

            shell.type_line("fg")
            run.wait_drawn()
            self.assert_taken(run)
            sc = shell.screen()
            self.assertEqual(sc.cell(8 + 2 * (0x41 % 32), 2 + 0x41 // 32).ch, "A", "not repainted")
            shell.send_keys("q")
            # fg's status is the job's.
            self.assert_restored(run, 0)

    def test_suspend_without_job_control_goes_on(self):
        # No shell can resume an orphaned process group, so the system
        # ignores the stop: the program must take the terminal back and go on.
        with TermcheckRun(job_control=False) as run:
            run.wait_drawn()
            run.session.send_keys("C-z")
            time.sleep(0.3)
            self.assert_taken(run)
            run.wait_drawn()
            run.session.send_keys("q")
            run.wait_ended()
            self.assert_restored(run, 0)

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
            self.assertFalse(s.ended(), "a key typed at the notice alone reached the program")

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
            # Back to the size the shell had, so its scroll region is the one recorded.
            s.resize(80, 25)
            s.wait_until(lambda: s.screen().find("Terminal check") == (1, 0), what="the screen at 80x25")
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
    require(TERMCHECK)
    unittest.main(verbosity=2)
