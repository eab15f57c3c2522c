"""What vistrel record refuses, each with a message and a non-zero status,
and without leaving a file behind (nor touching one that was there):
arguments it cannot read, an area off the screen, a file it cannot write,
no X display. And what vistrel --help tells."""

import os
import subprocess
import unittest

from x11_e2e_support import PROGRAM, SCREEN_HEIGHT, SCREEN_WIDTH, SessionCase, record


class RefusalTest(SessionCase):
    def test_refused_lines_say_why_and_leave_no_file(self):
        missing_folder = self.path("no-such-folder/out.gif")
        not_a_folder = self.path("plain-file")
        with open(not_a_folder, "w") as f:
            f.write("x")
        cases = [
            # arguments, status, part of the message, the file that must not appear
            (["--area", "100x100+0+0", self.path("out.png")], 2, "neither in .gif nor in .vrl", "out.png"),
            (["--area", "100x100", self.path("a.gif")], 2, "--area takes", "a.gif"),
            (["--fps", "0", "--area", "100x100+0+0", self.path("b.gif")], 2, "--fps takes", "b.gif"),
            (["--area", "100x100+%d+0" % (SCREEN_WIDTH - 99), self.path("c.gif")], 1,
             "does not lie wholly on the screen, which is %dx%d" % (SCREEN_WIDTH, SCREEN_HEIGHT), "c.gif"),
            (["--area", "%dx%d+0+0" % (SCREEN_WIDTH, SCREEN_HEIGHT + 1), self.path("d.vrl")], 1,
             "does not lie wholly on the screen", "d.vrl"),
            (["--area", "100x100+0+0", missing_folder], 1, "could not open", None),
            (["--area", "100x100+0+0", missing_folder.replace(".gif", ".vrl")], 1, "could not open", None),
            (["--area", "100x100+0+0", os.path.join(not_a_folder, "e.gif")], 1, "Not a directory", None),
        ]
        for arguments, status, message, name in cases:
            with self.subTest(arguments=arguments):
                code, out, err = record(arguments)
                self.assertEqual(code, status, err)
                self.assertIn(message, err)
                self.assertTrue(err.startswith("vistrel record: "), err)
                self.assertEqual(out, "")
                if name:
                    self.assertFalse(os.path.exists(self.path(name)))
        self.assertFalse(os.path.exists(os.path.dirname(missing_folder)))

    def test_a_refused_recording_leaves_an_existing_file_as_it_was(self):
        path = self.path("precious.gif")
        with open(path, "wb") as f:
            f.write(b"keep me")
        code, _, err = record(["--area", "100x100+%d+0" % SCREEN_WIDTH, path])
        self.assertEqual(code, 1, err)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), b"keep me")

    def test_without_an_x_display_it_says_that_it_records_x11_screens(self):
        for environment in ({"WAYLAND_DISPLAY": "wayland-0"}, {}):
            with self.subTest(environment=environment):
                env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
                env.update(environment)
                path = self.path("nowhere.gif")
                # In a Wayland session X11 is taken only when asked for.
                backend = ["--backend", "x11"] if environment else []
                result = subprocess.run([PROGRAM, "record", "--area", "10x10+0+0"] + backend + [path], env=env,
                                        capture_output=True, text=True, timeout=30)
                self.assertEqual(result.returncode, 1)
                self.assertIn("Vistrel records X11 screens", result.stderr)
                if environment:
                    self.assertIn("only WAYLAND_DISPLAY is set", result.stderr)
                self.assertFalse(os.path.exists(path))

    def test_help_lists_the_window_and_every_option(self):
        for arguments in (["--help"], ["record", "--help"], ["record", "--area", "junk", "-h"]):
            with self.subTest(arguments=arguments):
                result = subprocess.run([PROGRAM] + arguments, capture_output=True, text=True, timeout=30)
                self.assertEqual(result.returncode, 0)
                for option in ("start the recorder's window", "record --area WxH+X+Y", "--fps", "--duration",
                               "--delay", "--no-cursor", "--title ", "--title-ms", "--elapsed-time", "--press-rings",
                               "--big-font", "--repeat", "--transparency", "--quiet", "Control+C", "SIGTERM",
                               "SIGUSR1", "--backend", "--output"):
                    self.assertIn(option, result.stdout)
        result = subprocess.run([PROGRAM, "frobnicate"], capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 2)
        self.assertIn("unknown command", result.stderr)


if __name__ == "__main__":
    unittest.main()
