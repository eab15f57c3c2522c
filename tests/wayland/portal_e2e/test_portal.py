"""vistrel record through the desktop portal on a headless mutter, over a
real terminal (foot) typed into: the first recording waits for the
portal's dialog and keeps the token it gives, the second starts with no
dialog; GIF and .vrl each hold the terminal's states in order and end on
the screen under the area; Control+C finishes the file; a cancelled dialog
ends with status 1, a sentence and no file."""

import os
import signal
import time
import unittest

from PIL import ImageChops

from picture_comparison import differing_box, differing_box_16
from portal_session import SCREEN_HEIGHT, SCREEN_WIDTH, PortalCase, answer_dialog
from recorded_frames import first_showing, gif_frames, stream_frames
from x_display import wait_until

TERMINAL_BACKGROUND = (17, 17, 17)
FPS = 10


def strongly_differing_box(a, b, threshold=24):
    """The box (left, top, right, bottom) of the pixels where a channel of
    a and b differ by more than threshold, or None."""
    difference = ImageChops.difference(a.convert("RGB"), b.convert("RGB")).convert("L")
    return difference.point(lambda level: 255 if level > threshold // 3 else 0).getbbox()


class PortalRecordingTest(PortalCase):
    def terminal_area(self):
        """Starts foot (mutter places it) and answers a 480 x 160 area of it."""
        background = self.session.screenshot((0, 0, SCREEN_WIDTH, SCREEN_HEIGHT))
        terminal = self.session.start(["foot", "--override=font=monospace:size=14", "sh"],
                                      {"PS1": "$ ", "HOME": self.folder})
        self.addCleanup(lambda: (terminal.kill(), terminal.wait()))

        def found():
            shot = self.session.screenshot((0, 0, SCREEN_WIDTH, SCREEN_HEIGHT))
            if differing_box(shot, background) is None:
                return None
            dark = [(x, y) for y in range(0, SCREEN_HEIGHT, 8) for x in range(0, SCREEN_WIDTH, 8)
                    if shot.getpixel((x, y)) == TERMINAL_BACKGROUND]
            return (min(x for x, _ in dark), min(y for _, y in dark)) if dark else None

        left, top = wait_until(found, "the terminal on the screen")
        return (left, top, 480, 160)

    def type_lines(self, area, lines):
        """Types each line into the terminal; answers the screen's states."""
        states = []
        before = self.session.screenshot(area)
        for line in lines:
            # The first key of a call may be lost: each starts with a space.
            self.session.input("type", " " + line + "\\n")
            state = wait_until(lambda: self.settled(area, before), "the terminal to show " + line)
            states.append(state)
            before = state
            time.sleep(0.3)
        return states

    def settled(self, area, before):
        first = self.session.screenshot(area)
        if differing_box(first, before) is None:
            return None
        time.sleep(0.1)
        second = self.session.screenshot(area)
        return second if differing_box(first, second) is None else None

    def check_frames(self, frames, states, area, compare):
        self.assertIsNone(compare(frames[-1], self.session.screenshot(area)), "the last frame is the screen")
        shown = first_showing(frames, states, compare)
        self.assertNotIn(None, shown, "every state of the terminal is in the file")
        self.assertEqual(shown, sorted(shown), "in the order it was typed")

    def test_the_dialog_is_seen_once_and_control_c_finishes_the_file(self):
        area = self.terminal_area()
        argument = "%dx%d+%d+%d" % (area[2], area[3], area[0], area[1])

        gif = self.path("first.gif")
        first = self.recording(["--backend", "portal", "--area", argument, "--fps", FPS, "--quiet", gif])
        answer_dialog(self.session, share=True)
        wait_until(lambda: os.path.exists(gif), "the first recording to open its file")
        states = self.type_lines(area, ["echo one", "echo two two"])
        first.signal(signal.SIGINT)
        status, out, err = first.wait()
        self.assertEqual((status, err), (0, ""))
        token = self.token()
        self.assertTrue(token, "the portal's token is kept in the settings file")
        frames, _ = gif_frames(gif)
        self.check_frames(frames, states, area, differing_box)

        # No dialog this time: the recording starts and writes by itself.
        stream = self.path("second.vrl")
        second = self.recording(["--backend", "portal", "--area", argument, "--fps", FPS, "--quiet", stream])
        wait_until(lambda: os.path.exists(stream), "the second recording to open its file, with no dialog")
        states = self.type_lines(area, ["echo three three three"])
        second.signal(signal.SIGINT)
        status, out, err = second.wait()
        self.assertEqual((status, err), (0, ""))
        frames, delays = stream_frames(stream)
        self.check_frames(frames, states, area, differing_box_16)
        wall = (second.ended - second.started) * 1000
        self.assertLessEqual(sum(delays), wall)
        self.assertTrue(self.token(), "a token for the next recording")

    def test_the_cursor_is_drawn_from_the_desktops_metadata(self):
        area = (800, 500, 200, 200)
        path = self.path("cursor.vrl")
        recording = self.recording(["--backend", "portal", "--area", "200x200+800+500", "--fps", FPS, "--duration",
                                    3, "--quiet", path])
        answer_dialog(self.session, share=True)
        # The pointer to (100, 100) in the area (a click on the bare desktop).
        self.session.input("click", area[0] + 100, area[1] + 100)
        status, out, err = recording.wait()
        self.assertEqual((status, err), (0, ""))
        frames, _ = stream_frames(path)
        # The screenshot has no cursor: the frame differs from it only
        # where the pointer's picture lies, from its hotspot down and right
        # (the desktop's gradient differs by a level or two of dither).
        box = strongly_differing_box(frames[-1], self.session.screenshot(area))
        self.assertIsNotNone(box, "the cursor is in the last frame")
        left, top, right, bottom = box
        self.assertTrue(90 <= left <= 100 and 90 <= top <= 100, box)
        self.assertTrue(right - left <= 48 and bottom - top <= 48, box)

    def test_a_cancelled_dialog_ends_with_a_sentence_and_no_file(self):
        path = self.path("cancelled.gif")
        recording = self.recording(["--backend", "portal", "--area", "320x200+0+0", path])
        answer_dialog(self.session, share=False)
        status, out, err = recording.wait()
        self.assertEqual(status, 1)
        self.assertIn("the screen cast was cancelled in the desktop's dialog", err)
        self.assertFalse(os.path.exists(path))
        self.assertIsNone(self.token())


if __name__ == "__main__":
    unittest.main()
