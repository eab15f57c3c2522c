"""vistrel record on sway, through the compositor's screen copy, over a
scene of known pictures, into a GIF and a .vrl: every picture shown is in
the file at its time, the last frame is grim's screenshot of the area, the
delays add up to the wall clock; a still screen, for which the compositor
sends nothing, still gets its frames at the rate asked for."""

import time
import unittest

from picture_comparison import differing_box, differing_box_16
from recorded_frames import LOAD_SLACK_MS, area_argument, gif_frames, record_pictures, stream_frames, test_picture
from wayland_e2e_support import SessionCase
from wayland_session import screenshot

AREA = (300, 200, 320, 240)
PICTURES = 6
PICTURE_MS = 400
FPS = 10
INTERVAL_MS = 120  # 1000 / 10 on a 30 ms tick: every fourth tick


class RecordingTest(SessionCase):
    def record_scene(self, name, compare, frames_of):
        scene = self.scene(AREA)
        scene.show_number(0)
        path = self.path(name)
        recording = self.recording(["--area", area_argument(AREA), "--fps", FPS, "--quiet", path])
        frames, delays = record_pictures(self, scene, recording, path, screenshot, frames_of, compare, PICTURES,
                                         PICTURE_MS, INTERVAL_MS)
        wall = (recording.ended - recording.started) * 1000
        self.assertLessEqual(sum(delays), wall)
        return frames, delays, wall

    def test_a_gif_holds_every_picture_at_its_time_to_five_bits(self):
        frames, delays, wall = self.record_scene("scene.gif", differing_box, gif_frames)
        # The GIF plays as long as the recording ran, less the start of the
        # program and the wait before its first frame.
        self.assertGreater(sum(delays), wall - 1500)

    def test_a_stream_holds_every_picture_at_its_time_to_sixteen_bits(self):
        frames, delays, wall = self.record_scene("scene.vrl", differing_box_16, stream_frames)
        self.assertGreater(sum(delays), wall - 1000)

    def test_a_still_screen_is_recorded_at_the_rate_asked_for(self):
        # The compositor sends no frame while nothing changes: the ticks must
        # go on all the same, each repeating the last picture.
        scene = self.scene(AREA)
        scene.show_number(3)
        path = self.path("still.vrl")
        started = time.monotonic()
        recording = self.recording(["--area", area_argument(AREA), "--fps", FPS, "--duration", "2", "--quiet", path])
        status, out, err = recording.wait()
        elapsed = (time.monotonic() - started) * 1000
        self.assertEqual((status, err), (0, ""))
        frames, delays = stream_frames(path)
        self.assertGreaterEqual(sum(delays), 2000)
        self.assertLessEqual(sum(delays), 2000 + INTERVAL_MS + LOAD_SLACK_MS)
        # 2 s at one frame each 120 ms, with a little lost to a loaded machine.
        self.assertGreaterEqual(len(frames), 2000 // INTERVAL_MS - 2)
        self.assertLess(elapsed, 2000 + 3000)
        for frame in frames:
            self.assertIsNone(differing_box_16(frame, test_picture(3, AREA[2], AREA[3])))


if __name__ == "__main__":
    unittest.main()
