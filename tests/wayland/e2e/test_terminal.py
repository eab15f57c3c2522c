"""vistrel record on sway over a real terminal (foot) being typed into
(wtype), into a GIF and a .vrl: each state of the terminal that grim saw is
in the file, in order and at its time, and the last frame is the screen
under the area."""

import signal
import time
import unittest

from picture_comparison import differing_box, differing_box_16
from recorded_frames import area_argument, assert_pictures_at_their_times, gif_frames, stream_frames
from wayland_e2e_support import SessionCase
from wayland_session import screenshot, wait_until, wtype

AREA = (0, 0, 640, 160)
FPS = 10
INTERVAL_MS = 120


class TerminalTest(SessionCase):
    def record_typing(self, name, compare, frames_of):
        background = screenshot(AREA)
        self.terminal()
        # The prompt is up once the terminal has drawn over the output.
        wait_until(lambda: differing_box(screenshot(AREA), background) is not None, "the terminal's prompt")
        time.sleep(0.3)
        path = self.path(name)
        recording = self.recording(["--area", area_argument(AREA), "--fps", FPS, "--quiet", path])
        time.sleep(0.5)
        states, shown_at = [], []
        before = screenshot(AREA)
        for line in ("echo one", "echo two two", "echo three three three"):
            # A call may lose its first key, so each starts with a space.
            wtype(" " + line + "\n")
            state = wait_until(lambda: self.settled(before), "the terminal to show " + line)
            shown_at.append(time.monotonic())
            states.append(state)
            before = state
            time.sleep(0.4)
        recording.signal(signal.SIGINT)
        status, out, err = recording.wait()
        self.assertEqual((status, err), (0, ""))
        frames, delays = frames_of(path)
        self.assertIsNone(compare(frames[-1], screenshot(AREA)), "the last frame is the screen under the area")
        assert_pictures_at_their_times(self, frames, delays, states, shown_at, compare, INTERVAL_MS)
        wall = (recording.ended - recording.started) * 1000
        self.assertLessEqual(sum(delays), wall)
        self.assertGreater(sum(delays), wall - 1500)

    def settled(self, before):
        """The terminal's new state once it has changed and stopped changing."""
        first = screenshot(AREA)
        if differing_box(first, before) is None:
            return None
        time.sleep(0.1)
        second = screenshot(AREA)
        return second if differing_box(first, second) is None else None

    def test_a_gif_follows_the_typing(self):
        self.record_typing("typing.gif", differing_box, gif_frames)

    def test_a_stream_follows_the_typing(self):
        self.record_typing("typing.vrl", differing_box_16, stream_frames)


if __name__ == "__main__":
    unittest.main()
