"""vistrel record over a scene of known pictures, into a GIF and a .vrl:
every picture shown is in the file, the last frame is the screen under the
area, and the delays put each picture where the clock saw it."""

import time
import unittest

from PIL import ImageChops

from recorded_frames import record_pictures
from stream_decoding import read_stream
from x11_e2e_support import (LOAD_SLACK_MS, SessionCase, area_argument, differing_box, differing_box_16, file_size,
                             gif_frames, screenshot, stream_frames, wait_until)

AREA = (100, 80, 320, 240)
PICTURES = 6
PICTURE_MS = 400
FPS = 10
INTERVAL_MS = 120  # 1000 / 10 on a 30 ms tick: every fourth tick


def exact_difference(a, b):
    """The bounding box of the pixels where a and b differ at all, or None."""
    return ImageChops.difference(a.convert("RGB"), b.convert("RGB")).getbbox()


class RecordingTest(SessionCase):
    def record_scene(self, name, compare, frames_of, options=()):
        scene = self.scene(AREA)
        scene.show_number(0)
        path = self.path(name)
        recording = self.recording(["--area", area_argument(AREA), "--fps", FPS, "--quiet", *options, path])
        frames, delays = record_pictures(self, scene, recording, path, screenshot, frames_of, compare, PICTURES,
                                         PICTURE_MS, INTERVAL_MS)
        return frames, delays, recording

    def test_a_gif_holds_every_picture_at_its_time_to_five_bits(self):
        frames, delays, recording = self.record_scene("scene.gif", differing_box, gif_frames)
        # The whole GIF plays as long as the recording ran, less the wait
        # before its first frame.
        wall = (recording.ended - recording.started) * 1000
        self.assertLessEqual(sum(delays), wall)
        self.assertGreater(sum(delays), wall - 1500)

    def test_a_stream_holds_every_picture_at_its_time_to_sixteen_bits(self):
        frames, delays, recording = self.record_scene("scene.vrl", differing_box_16, stream_frames)
        wall = (recording.ended - recording.started) * 1000
        self.assertLessEqual(sum(delays), wall)
        self.assertGreater(sum(delays), wall - 1000)
        # Frames are due one interval apart and never taken before they are
        # due; one taken late lets the next come sooner. So any k frames
        # after a frame span at least k - 1 intervals.
        interval = 1000 // FPS
        # The last frame may be the last picture once more, at the stop.
        taken = [sum(delays[:i + 1]) for i in range(len(delays) - 1)]
        for i in range(len(taken)):
            for j in range(i + 1, len(taken)):
                self.assertGreaterEqual(taken[j] - taken[i], (j - i - 1) * interval, delays)

    def test_a_stream_with_exact_colours_holds_every_picture_exactly(self):
        # The pictures' colours have low bits that 16-bit pixels lose.
        self.record_scene("exact.vrl", exact_difference, stream_frames, ["--exact-colours"])
        self.assertEqual(read_stream(self.path("exact.vrl")).pixel_bits, 24)

    def test_duration_stops_after_the_recorded_time(self):
        scene = self.scene(AREA)
        scene.show_number(1)
        for name, first_counted in (("timed.vrl", True), ("timed.gif", False)):
            with self.subTest(name):
                path = self.path(name)
                started = time.monotonic()
                status, out, err = self.record_quietly(["--area", area_argument(AREA), "--fps", FPS,
                                                        "--duration", "1.5", path])
                elapsed = (time.monotonic() - started) * 1000
                self.assertEqual(status, 0, err)
                self.assertIn("recorded", err)
                frames, delays = (stream_frames if name.endswith(".vrl") else gif_frames)(path)
                # The stream counts from the start; the GIF from its first
                # frame, one interval later. The stop comes on the frame
                # that passes the duration.
                expected = 1500 if first_counted else 1500 - INTERVAL_MS
                self.assertGreaterEqual(sum(delays), expected)
                self.assertLessEqual(sum(delays), expected + INTERVAL_MS + LOAD_SLACK_MS)
                self.assertGreaterEqual(elapsed, 1500)

    def test_the_last_picture_lasts_until_the_stop(self):
        # One frame a second over a still screen, stopped well after the
        # last one: the time since it belongs to the file too.
        scene = self.scene(AREA)
        scene.show_number(1)
        for name in ("still.vrl", "still.gif"):
            with self.subTest(name):
                path = self.path(name)
                recording = self.recording(["--area", area_argument(AREA), "--fps", "1", "--quiet", path])
                time.sleep(3.6)
                stopped_ms = (time.monotonic() - recording.started) * 1000
                recording.signal(2)
                status, out, err = recording.wait()
                self.assertEqual((status, err), (0, ""))
                frames, delays = (stream_frames if name.endswith(".vrl") else gif_frames)(path)
                # The GIF starts at its first frame, a second in.
                total_ms = sum(delays) + (0 if name.endswith(".vrl") else 1000)
                self.assertGreaterEqual(total_ms, stopped_ms - LOAD_SLACK_MS)
                self.assertLessEqual(total_ms, (recording.ended - recording.started) * 1000 + 50)

    def record_quietly(self, arguments):
        from x11_e2e_support import record
        return record(arguments)


if __name__ == "__main__":
    unittest.main()
