#!/usr/bin/env python3
"""The end-to-end tests' own check of a terminal given back: it must see
every way a program can leave the terminal changed, and the tmux servers of
a test must be gone whatever way the test ends.
"""
import io
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import TMUX, Shell  # noqa: E402


def server_running(socket):
    return subprocess.run([TMUX, "-L", socket, "has-session"], capture_output=True).returncode == 0


class Restored(unittest.TestCase):
    def test_a_program_that_changes_nothing_passes(self):
        with Shell() as s:
            s.launch(["sh", "-c", "printf 'some text\\n'; exit 0"])
            s.assert_restored(0)
            # and the next program's run is checked from the same start
            s.launch(["true"])
            s.assert_restored(0)

    def test_what_a_program_leaves_changed_is_caught(self):
        # (what the program leaves, its command, what the failure names)
        cases = [
            ("the alternate screen", ["printf", "\033[?1049h"], "alternate_on"),
            ("a hidden cursor", ["printf", "\033[?25l"], "cursor_flag"),
            ("mouse reporting", ["printf", "\033[?1000h"], "mouse_standard_flag"),
            ("SGR mouse coordinates", ["printf", "\033[?1006h"], "mouse_sgr_flag"),
            ("application cursor keys", ["printf", "\033[?1h"], "keypad_cursor_flag"),
            ("application keypad", ["printf", "\033="], "keypad_flag"),
            ("no line wrap", ["printf", "\033[?7l"], "wrap_flag"),
            ("a scroll region", ["printf", "\033[3;10r"], "scroll_region"),
            ("no echo", ["stty", "-echo"], "tty's modes"),
            ("raw input", ["stty", "raw"], "tty's modes"),
            ("another status", ["sh", "-c", "exit 3"], "exit status 3"),
        ]
        for name, argv, named in cases:
            with self.subTest(name), Shell() as s:
                s.launch(argv)
                with self.assertRaises(AssertionError) as caught:
                    s.assert_restored(0)
                self.assertIn(named, str(caught.exception))

    def test_a_stopped_program_has_not_ended(self):
        with Shell() as s:
            s.launch(["sleep", "30"])
            pid = s.program_pid()
            s.send_keys("C-z")
            s.wait_until(lambda: s.process_state(pid) == "T", what="sleep to stop")
            s.assert_shell_has_terminal()
            self.assertFalse(s.ended())
            s.type_line("fg")
            s.wait_until(lambda: s.process_state(pid) not in (None, "T"), what="sleep to go on")
            s.send_keys("C-c")
            s.assert_restored(130)


class Cleanup(unittest.TestCase):
    def test_a_failing_set_up_leaves_no_server(self):
        sockets = []

        class FailsInSetUp(unittest.TestCase):
            def setUp(self):
                s = Shell()
                sockets.append(s.socket)
                s.start(self)
                raise RuntimeError("set-up fails after the server started")

            def test_nothing(self):
                pass

        result = unittest.TextTestRunner(stream=io.StringIO()).run(
            unittest.defaultTestLoader.loadTestsFromTestCase(FailsInSetUp))
        self.assertEqual(len(result.errors), 1)
        self.assertEqual(len(sockets), 1)
        self.assertFalse(server_running(sockets[0]), "the server outlived its test")

    def test_a_failing_start_leaves_no_server(self):
        # The shell's prompt never comes: it ends in its start-up file.
        s = Shell()
        with open(os.path.join(s.dir, "init"), "w") as f:
            f.write("exit 1\n")
        with self.assertRaises(Exception):
            s.start()
        self.assertFalse(server_running(s.socket))
        self.assertFalse(os.path.exists(s.dir), "the run's files were left")


if __name__ == "__main__":
    unittest.main()
