"""How a recording on sway pauses and ends: SIGUSR1 pauses and resumes it
(what is shown only during the pause is never recorded, and the pause is
not recorded time); Control+C on its terminal finishes the file."""

import fcntl
import os
import pty
import signal
import termios
import time
import unittest

from picture_comparison import differing_box
from recorded_frames import file_size, gif_frames, test_picture
from stream_decoding import read_stream
from wayland_e2e_support import SessionCase, area_argument
from wayland_session import wait_until

AREA = (200, 100, 256, 192)
GIF_HEADER_BYTES = 800  # header, screen descriptor, repeat block and a little


def make_controlling_terminal():
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class StoppingTest(SessionCase):
    def test_sigusr1_pauses_and_resumes(self):
        scene = self.scene(AREA)
        scene.show_number(0)
        path = self.path("paused.gif")
        recording = self.recording(["--area", area_argument(AREA), "--fps", "20", "--quiet", path])
        # A GIF frame reaches the file once the next change shows how long it
        # stayed; the pictures repeat every eight numbers, and 2 is kept for
        # the pause.
        number = 4
        while file_size(path) < GIF_HEADER_BYTES:
            scene.show_number(number)
            number = 9 - number
            self.assertLess(time.monotonic() - recording.started, 30, "no frames reached the file")
            time.sleep(0.05)
        scene.show_number(1)
        time.sleep(0.5)
        recording.signal(signal.SIGUSR1)
        paused = time.monotonic()
        time.sleep(0.3)
        scene.show_number(2)
        time.sleep(1.0)
        scene.show_number(3)
        recording.signal(signal.SIGUSR1)
        pause_ms = (time.monotonic() - paused) * 1000
        time.sleep(0.6)
        recording.signal(signal.SIGINT)
        status, out, err = recording.wait()
        self.assertEqual((status, err), (0, ""))
        frames, delays = gif_frames(path)
        hidden = test_picture(2, AREA[2], AREA[3])
        self.assertTrue(all(differing_box(frame, hidden) is not None for frame in frames))
        self.assertIsNone(differing_box(frames[-1], test_picture(3, AREA[2], AREA[3])))
        wall_ms = (recording.ended - recording.started) * 1000
        self.assertLess(sum(delays), wall_ms - pause_ms + 100)

    def test_control_c_on_the_terminal_finishes_the_file(self):
        scene = self.scene(AREA)
        scene.show_number(5)
        path = self.path("interrupted.vrl")
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        recording = self.recording(["--area", area_argument(AREA), "--fps", "30", path], stdin=slave, stdout=slave,
                                   stderr=slave, preexec_fn=make_controlling_terminal)
        os.close(slave)
        # Two groups of 20 frames on disk, then the interrupt.
        wait_until(lambda: file_size(path) > 0 and len(read_stream(path).group_sizes) >= 2, "two groups on disk")
        os.write(master, b"\x03")
        status, _, _ = recording.wait()
        self.assertEqual(status, 0)
        stream = read_stream(path)
        self.assertTrue(stream.complete)
        self.assertGreaterEqual(len(stream.frames), 40)


if __name__ == "__main__":
    unittest.main()
