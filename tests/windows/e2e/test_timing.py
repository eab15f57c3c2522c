"""The recorder's clock in real recordings: the frame rate it reaches on the
window timer, and GIF delays that a browser-like player (ffprobe) plays in
the time recorded."""

import json
import subprocess
import sys
import time
import unittest

from e2e_support import (FRAME_INTERVAL_MS, LOAD_SLACK_MS, PANEL_ELAPSED_TIME, RecorderCase, wine_path,
                         window_settings)
from gif_decoding import read_gif
from stream_decoding import read_stream


def ffprobe_duration_ms(path):
    """The GIF's duration as ffmpeg plays it: a delay below two hundredths
    counts as ten there, as in browsers."""
    result = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "json", path],
                            capture_output=True, text=True, check=True)
    return float(json.loads(result.stdout)["format"]["duration"]) * 1000


class FrameRateTest(RecorderCase):

    def test_the_frame_rate_reaches_the_ceiling(self):
        # A frame every fourth 30 ms tick gave 8.3 frames a second for 10,
        # every third or second 11.1 for 15 and 16.7 for 20.
        for maxfps in (10, 15, 20):
            with self.subTest(maxfps=maxfps):
                path = self.path("rate-%d.vrl" % maxfps)
                recorder = self.recorder(window_settings(120, 100, 420, 330, maxfps=maxfps, lastfn=wine_path(path)))
                self.record_over_scene(recorder, path, seconds=4)
                frames = read_stream(path).frames
                # The first frame's delay is the time from the countdown's
                # end, and the last one's the time from the last capture to
                # the stop (the picture once more): neither is an interval
                # between two captures.
                intervals = [frame.delay for frame in frames[1:-1]]
                recorded_ms = sum(intervals)
                rate = len(intervals) * 1000 / recorded_ms
                sys.stderr.write("maxfps %d: %.2f frames a second over %d ms\n" % (maxfps, rate, recorded_ms))
                self.assertGreaterEqual(rate, 0.9 * maxfps)
                self.assertLessEqual(rate, 1.02 * maxfps)
                recorder.quit()


class LastPictureTest(RecorderCase):

    def test_the_last_picture_lasts_until_the_stop(self):
        # One frame a second over a still scene, stopped well after the
        # last one: the time since it belongs to the file too.
        for name in ("still.vrl", "still.gif"):
            with self.subTest(name):
                path = self.path(name)
                recorder = self.recorder(window_settings(120, 100, 420, 330, maxfps=1, lastfn=wine_path(path)))
                self.scene(recorder.capture_rect())
                recorder.start_recording(path)
                began = time.monotonic()
                time.sleep(3.6)
                before_ms = (time.monotonic() - began) * 1000
                recorder.stop()
                after_ms = (time.monotonic() - began) * 1000
                recorder.quit()
                if name.endswith(".vrl"):
                    total_ms = sum(frame.delay for frame in read_stream(path).frames)
                else:
                    # The GIF starts at its first frame, a second in.
                    total_ms = 10 * sum(frame.delay_cs for frame in read_gif(path).frames) + 1000
                self.assertGreaterEqual(total_ms, before_ms - 50)
                self.assertLessEqual(total_ms, after_ms + LOAD_SLACK_MS)


class GifTimingTest(RecorderCase):

    def test_a_gif_with_the_time_box_plays_in_its_recorded_time(self):
        # A square of noise in the top-left corner changes on every frame,
        # far from the time box: on every second the change and the box's
        # new seconds are two GIF frames, the first of which went out with
        # one hundredth (played as ten) before.
        path = self.path("box.gif")
        recorder = self.recorder(window_settings(120, 100, 420, 330))
        capture = recorder.capture_rect()
        self.scene(capture, period_ms=40).noise(16)
        recorder.start_recording(path, {PANEL_ELAPSED_TIME: True})
        began = time.monotonic()
        recorder.wait_recorded(10)
        recorder.stop()
        wall_ms = (time.monotonic() - began) * 1000
        gif = read_gif(path)
        delays = [frame.delay_cs for frame in gif.frames]
        self.assertGreaterEqual(min(delays), 2, delays)
        total_ms = 10 * sum(delays)
        played_ms = ffprobe_duration_ms(path)
        sys.stderr.write("%d frames (%d of two hundredths), delays %d ms, ffprobe %.0f ms, wall %.0f ms\n" %
                         (len(delays), delays.count(2), total_ms, played_ms, wall_ms))
        self.assertAlmostEqual(played_ms, total_ms, delta=10)
        # The GIF does not count the time before its first frame.
        self.assertAlmostEqual(total_ms, wall_ms, delta=2 * FRAME_INTERVAL_MS + LOAD_SLACK_MS)


if __name__ == "__main__":
    unittest.main()
