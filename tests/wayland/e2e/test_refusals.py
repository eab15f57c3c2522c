"""What vistrel record on sway refuses before it touches the file, with
the sentence that says why and exit status 1."""

import os
import unittest

from wayland_e2e_support import SessionCase, record


class RefusalTest(SessionCase):
    def test_refused_lines_say_why_and_leave_no_file(self):
        cases = [
            (["--area", "100x100+1821+0"], "does not lie wholly on the output HEADLESS-1, which is 1920x1080"),
            (["--area", "100x100+0+0", "--output", "HDMI-A-9"], 'no output "HDMI-A-9"; there are: HEADLESS-1'),
            (["--area", "100x100+0+0", "--press-rings"], "the press rings need the pointer's buttons"),
            (["--area", "100x100+0+0", "--backend", "x11"], "cannot open the X display"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                path = self.path("refused.gif")
                status, out, err = record(arguments + [path])
                self.assertEqual(status, 1, err)
                self.assertIn(message, err)
                self.assertFalse(os.path.exists(path))

    def test_without_a_compositor_it_says_which_it_tried(self):
        path = self.path("nowhere.vrl")
        status, out, err = record(["--area", "10x10+0+0", "--backend", "wlr", path],
                                  env=dict(os.environ, WAYLAND_DISPLAY="wayland-none"))
        self.assertEqual(status, 1)
        self.assertIn('cannot reach the Wayland compositor "wayland-none"', err)
        self.assertFalse(os.path.exists(path))


if __name__ == "__main__":
    unittest.main()
