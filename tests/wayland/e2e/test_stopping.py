"""How a recording on sway pauses and ends: SIGUSR1 pauses and resumes it
(what is shown only during the pause is never recorded, and the pause is
not recorded time); Control+C on its terminal finishes the file."""

import os
import pty
import unittest

from recorded_frames import area_argument, assert_sigusr1_pauses_and_resumes, file_size, make_controlling_terminal
from stream_decoding import read_stream
from wayland_e2e_support import SessionCase
from wayland_session import wait_until

AREA = (200, 100, 256, 192)
GIF_HEADER_BYTES = 800  # header, screen descriptor, repeat block and a little


class StoppingTest(SessionCase):
    def test_sigusr1_pauses_and_resumes(self):
        scene = self.scene(AREA)
        scene.show_number(0)
        path = self.path("paused.gif")
        recording = self.recording(["--area", area_argument(AREA), "--fps", "20", "--quiet", path])
        assert_sigusr1_pauses_and_resumes(self, scene, recording, path, GIF_HEADER_BYTES)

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
