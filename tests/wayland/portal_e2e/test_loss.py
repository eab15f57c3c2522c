"""The desktop going away during a recording through the portal (mutter
ends): vistrel record says so in a sentence, finishes the file with the
frames it had, and exits with status 1."""

import os
import time
import unittest

from portal_session import PortalCase, answer_dialog
from recorded_frames import gif_frames
from x_display import wait_until


class LossTest(PortalCase):
    def test_the_file_is_finished_when_the_desktop_ends(self):
        path = self.path("lost.gif")
        recording = self.recording(["--backend", "portal", "--area", "320x200+100+100", "--fps", "10", path])
        answer_dialog(self.session, share=True)
        wait_until(lambda: os.path.exists(path), "the recording to open its file")
        started = time.monotonic()
        # A few frames' time recorded first.
        wait_until(lambda: time.monotonic() - started > 1, "a second of recording", interval=0.1)
        self.session.end_compositor()
        status, out, err = recording.wait()
        self.assertEqual(status, 1, err)
        self.assertIn("the recording stopped", err)
        frames, delays = gif_frames(path)
        self.assertGreaterEqual(len(frames), 1)
        self.assertGreaterEqual(sum(delays), 900)


if __name__ == "__main__":
    unittest.main()
