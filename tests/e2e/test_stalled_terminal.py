#!/usr/bin/env python3
"""A terminal that stops reading (a stopped ssh, a hung emulator): here a
tmux server stopped while pakshow shows a picture, so that the pty's buffer
fills and pakshow's writes block. A signal that ends pakshow, or Ctrl-Z,
must still give the terminal back, and within a bound: once the terminal
reads again it is off pakshow's screen, with its cursor, and the shell has
it as it had it before.
"""
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Shell  # noqa: E402
from common import PACK, PAKSHOW, blocked_in_write, require  # noqa: E402

TAPESTRY = os.path.join(PACK, "TAPESTRY.ANS")  # the most bytes a frame


def state(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def wait_for(test, what, timeout):
    """How long test() took to come true; None when it did not in time."""
    start = time.monotonic()
    while time.monotonic() - start < timeout:
        if test():
            return time.monotonic() - start
        time.sleep(0.01)
    return None


class Stalled:
    """pakshow showing the picture in s, then the terminal stopped; the
    terminal goes on again on leaving, whatever happened."""

    def __init__(self, s):
        self.s = s

    def __enter__(self):
        self.s.launch([PAKSHOW, TAPESTRY])
        self.pid = self.s.program_pid()
        self.server = int(self.s.display("#{pid}"))
        time.sleep(0.5)
        os.kill(self.server, signal.SIGSTOP)
        return self

    def go_on(self):
        os.kill(self.server, signal.SIGCONT)

    def __exit__(self, *exc):
        self.go_on()


class StalledTerminal(unittest.TestCase):

    def test_signals_that_end_it(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGUSR1,
                    signal.SIGALRM):
            with self.subTest(signal=sig.name), Shell(cwd=PACK) as s:
                with Stalled(s) as stalled:
                    pid = stalled.pid
                    self.assertTrue(blocked_in_write(pid), "pakshow never filled the terminal's buffer")
                    os.kill(pid, sig)
                    took = wait_for(lambda: state(pid) in (None, "Z"), "pakshow to end", 5)
                    self.assertIsNotNone(took, "pakshow did not end")
                    self.assertLess(took, 1.0)
                # The terminal reads again: what it finds takes it off
                # pakshow's screen and shows the cursor.
                s.assert_restored(128 + sig)

    def test_ctrl_z_while_a_frame_waits(self):
        with Shell(cwd=PACK) as s:
            with Stalled(s) as stalled:
                pid = stalled.pid
                self.assertTrue(blocked_in_write(pid), "pakshow never filled the terminal's buffer")
                os.kill(pid, signal.SIGTSTP)
                took = wait_for(lambda: state(pid) == "T", "pakshow to stop", 5)
                self.assertIsNotNone(took, "pakshow never stopped: it waited for the frame")
                self.assertLess(took, 1.0)
            s.wait_until(lambda: s.child_pids(s.shell) and s.process_state(pid) == "T", what="pakshow stopped")
            self.assertEqual(s.assert_shell_has_terminal(), 128 + signal.SIGTSTP)
            # Back in the foreground it draws its whole screen again.
            s.type_line("fg")
            s.wait_until(lambda: s.flag("alternate_on") and not s.flag("cursor_flag"), what="pakshow's screen")
            s.send_keys("Escape")
            s.assert_restored(0)


if __name__ == "__main__":
    require(PAKSHOW)
    unittest.main(verbosity=2)
