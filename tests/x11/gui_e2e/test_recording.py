"""Recordings made with the native window, read back with the tests' own
decoders: a known scene in the hole, in GIF and in .vrl, and the press
rings while a button is held."""

import time
import unittest

from gif_decoding import read_gif
from gui_support import (FRAME_INTERVAL_MS, LOAD_SLACK_MS, MOUSE_PRESS, WindowCase, differing_box, differing_box_16,
                         scene_picture, screenshot, show_on_root, stream_frame_image, wait_until, window_settings,
                         xdotool)
from stream_decoding import read_stream

def crop(image, rect):
    left, top, width, height = rect
    return image.crop((left, top, left + width, top + height))


def shows(rect, picture):
    """The screen in rect when it shows picture there, else None."""
    shot = screenshot(rect)
    return shot if differing_box(shot, crop(picture, rect)) is None else None


class RecordingTest(WindowCase):

    def record_scene(self, name):
        """Records picture 0 of the scene, then picture 1 until it has been
        on the screen for a second, and answers the file, the capture
        rectangle, the screen under it at the end (taken before the stop:
        afterwards the window moves while its frame comes back) and the time
        from the end of the countdown to the stop."""
        show_on_root(scene_picture(0), self.folder)
        recorder = self.recorder(window_settings(160, 120, 660, 500, lastfn=self.path(name)))
        rect = recorder.capture_rect()
        recorder.start_recording(name)
        began = time.monotonic()
        # How long each picture is recorded for: what the recording is made of.
        time.sleep(1.5)
        show_on_root(scene_picture(1), self.folder)
        screen = wait_until(lambda: shows(rect, scene_picture(1)), "picture 1")
        time.sleep(1.0)
        recorder.click("stop")
        stopped = time.monotonic()
        recorder.wait_title(lambda t: t.startswith("Vistrel v1.25"), "the recording to stop")
        return self.path(name), rect, screen, (stopped - began) * 1000

    def test_a_gif_shows_the_scene_and_its_delays_add_up_to_the_recorded_time(self):
        path, rect, screen, wall_ms = self.record_scene("scene.gif")
        gif = read_gif(path)
        self.assertEqual((gif.width, gif.height), rect[2:])
        self.assertEqual(differing_box(gif.frames[0].canvas, crop(scene_picture(0), rect)), None)
        self.assertEqual(differing_box(gif.frames[-1].canvas, screen), None)
        self.assertEqual(differing_box(gif.frames[-1].canvas, crop(scene_picture(1), rect)), None)
        # The first frame's own interval is not counted: it is pending whole
        # from the first capture on.
        total_ms = sum(frame.delay_cs * 10 for frame in gif.frames)
        self.assertAlmostEqual(total_ms, wall_ms - FRAME_INTERVAL_MS, delta=FRAME_INTERVAL_MS + LOAD_SLACK_MS)

    def test_a_vrl_keeps_every_frame_and_its_delays_add_up_to_the_recorded_time(self):
        path, rect, screen, wall_ms = self.record_scene("scene.vrl")
        stream = read_stream(path)
        self.assertTrue(stream.complete)
        self.assertEqual((stream.width, stream.height), rect[2:])
        width, height = rect[2:]
        first = stream_frame_image(stream.frames[0].pixels, width, height)
        last = stream_frame_image(stream.frames[-1].pixels, width, height)
        self.assertEqual(differing_box_16(first, crop(scene_picture(0), rect)), None)
        self.assertEqual(differing_box_16(last, screen), None)
        # About ten frames a second (maxfps 10), each stored with its delay.
        self.assertGreaterEqual(len(stream.frames), wall_ms / 1000 * 10 * 0.6)
        total_ms = sum(frame.delay for frame in stream.frames)
        self.assertAlmostEqual(total_ms, wall_ms, delta=FRAME_INTERVAL_MS + LOAD_SLACK_MS)

    def test_the_last_picture_lasts_until_the_stop(self):
        # One frame a second over a still screen, stopped well after the
        # last one: the time since it belongs to the file too.
        show_on_root(scene_picture(0), self.folder)
        for name in ("still.vrl", "still.gif"):
            with self.subTest(name):
                recorder = self.recorder(window_settings(160, 120, 660, 500, maxfps=1, lastfn=self.path(name)))
                recorder.start_recording(name)
                began = time.monotonic()
                time.sleep(3.6)
                before_ms = (time.monotonic() - began) * 1000
                recorder.click("stop")
                after_ms = (time.monotonic() - began) * 1000
                recorder.wait_title(lambda t: t.startswith("Vistrel v1.25"), "the recording to stop")
                recorder.quit()
                if name.endswith(".vrl"):
                    total_ms = sum(frame.delay for frame in read_stream(self.path(name)).frames)
                else:
                    # The GIF starts at its first frame, a second in.
                    total_ms = sum(frame.delay_cs * 10 for frame in read_gif(self.path(name)).frames) + 1000
                self.assertGreaterEqual(total_ms, before_ms - 50)
                self.assertLessEqual(total_ms, after_ms + 2 * LOAD_SLACK_MS)

    def test_press_rings_mark_the_pointer_while_a_button_is_held(self):
        show_on_root(scene_picture(2), self.folder)
        recorder = self.recorder(window_settings(160, 120, 500, 400, lastfn=self.path("rings.vrl"), prefs=MOUSE_PRESS))
        left, top, width, height = rect = recorder.capture_rect()
        recorder.start_recording("rings.vrl")
        x, y = width // 2, height // 2
        xdotool("mousemove", left + x, top + y)
        # Each state is recorded for a while: what the recording is made of.
        time.sleep(0.6)
        xdotool("mousedown", 1)
        time.sleep(0.6)
        xdotool("mouseup", 1)
        time.sleep(0.6)
        recorder.stop()
        stream = read_stream(self.path("rings.vrl"))
        scene = crop(scene_picture(2), rect)
        # The ring's left part: left of the hot spot, where the cursor's
        # arrow never reaches.
        ring_box = (x - 12, y - 3, x - 6, y + 4)
        marked = [differing_box_16(stream_frame_image(frame.pixels, width, height).crop(ring_box),
                                   scene.crop(ring_box)) is not None for frame in stream.frames]
        self.assertIn(True, marked)
        # Unmarked before the press and after the release; marked between.
        first, last = marked.index(True), len(marked) - 1 - marked[::-1].index(True)
        self.assertTrue(all(marked[first:last + 1]))
        self.assertFalse(marked[0])
        self.assertFalse(marked[-1])


if __name__ == "__main__":
    unittest.main()
