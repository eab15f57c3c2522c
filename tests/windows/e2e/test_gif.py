"""GIF recordings of the scene, read back with the tests' own decoder."""

import unittest

from e2e_support import (FRAME_INTERVAL_MS, LOAD_SLACK_MS, PANEL_ELAPSED_TIME, PANEL_REPEAT_COUNT, PANEL_TITLE_FRAME,
                         PANEL_TITLE_SECONDS, PANEL_TITLE_TEXT, PANEL_TRANSPARENCY, RecorderCase, differing_box,
                         screenshot, window_settings)
from gif_decoding import read_gif
from scene_picture import cell_rect, scene_picture



class GifRecordingTest(RecorderCase):

    def record_scene(self, name, panel=None, period_ms=0, seconds=3, final_picture=None):
        """Records the scene into a GIF and answers the file, the capture
        rectangle and the recorded wall time in ms (from the end of the
        countdown to the stop)."""
        recorder = self.recorder(window_settings(120, 100, 420, 330))
        self.recorder_under_test = recorder
        path = self.path(name)
        capture, wall_ms = self.record_over_scene(recorder, path, panel, period_ms, seconds, final_picture)
        return read_gif(path), capture, wall_ms

    def test_frames_are_the_changed_cells_with_their_delays_and_the_last_equals_the_screen(self):
        gif, capture, wall_ms = self.record_scene("cells.gif", period_ms=500, seconds=4, final_picture=40)
        width, height = capture[2] - capture[0], capture[3] - capture[1]
        self.assertEqual((gif.version, gif.width, gif.height), (b"GIF89a", width, height))
        self.assertEqual(gif.repeat_value, 0)
        self.assertEqual(differing_box(gif.frames[-1].canvas, screenshot(capture)), None)
        self.assertEqual(differing_box(gif.frames[-1].canvas, scene_picture(40, width, height)), None)
        self.assertEqual((gif.frames[0].width, gif.frames[0].height), (width, height))

        # A picture on show for a second is followed by one-pixel frames
        # that repeat it, a second apart; the last picture, held to the end,
        # has them.
        changes = [frame for frame in gif.frames[1:] if (frame.width, frame.height) != (1, 1)]
        repeats = gif.frames[len(changes) + 1:]
        self.assertEqual(len(changes) + 1 + len(repeats), len(gif.frames), "a repeat in the middle")
        # Every later frame but the jump to picture 40 covers exactly one
        # cell: the one that changed, and shows the next picture.
        pictures = []
        for frame in gif.frames[:len(changes) + 1]:
            for k in range(60):
                if differing_box(frame.canvas, scene_picture(k, width, height)) is None:
                    pictures.append(k)
                    break
            else:
                self.fail("frame %d shows no picture of the scene" % gif.frames.index(frame))
        self.assertEqual(pictures[-1], 40)
        for frame, before, after in zip(changes[:-1], pictures, pictures[1:-1]):
            self.assertEqual(after, before + 1)
            left, top, right, bottom = cell_rect((after - 1) % 12, width, height)
            self.assertEqual((frame.left, frame.top, frame.width, frame.height), (left, top, right - left, bottom - top))
        # Each picture stayed on for 500 ms, give or take a frame interval.
        for frame in changes[:-2]:
            self.assertAlmostEqual(frame.delay_cs * 10, 500, delta=FRAME_INTERVAL_MS + LOAD_SLACK_MS)
        for frame in repeats[:-1]:
            self.assertAlmostEqual(frame.delay_cs * 10, 1000, delta=FRAME_INTERVAL_MS + LOAD_SLACK_MS)
        total_ms = sum(frame.delay_cs * 10 for frame in gif.frames)
        self.assertAlmostEqual(total_ms, wall_ms, delta=0.05 * wall_ms + 2 * FRAME_INTERVAL_MS + 300)

    def test_an_unchanging_screen_gives_one_frame_then_one_pixel_of_it_each_second(self):
        gif, capture, wall_ms = self.record_scene("still.gif", seconds=3)
        width, height = capture[2] - capture[0], capture[3] - capture[1]
        self.assertEqual((gif.frames[0].width, gif.frames[0].height), (width, height))
        self.assertTrue(all((frame.width, frame.height) == (1, 1) for frame in gif.frames[1:]))
        self.assertGreaterEqual(len(gif.frames), 3)
        for frame in gif.frames[:-1]:
            self.assertAlmostEqual(frame.delay_cs * 10, 1000, delta=FRAME_INTERVAL_MS + LOAD_SLACK_MS)
        total_ms = sum(frame.delay_cs * 10 for frame in gif.frames)
        self.assertAlmostEqual(total_ms, wall_ms, delta=0.05 * wall_ms + 300)
        self.assertEqual(differing_box(gif.frames[-1].canvas, screenshot(capture)), None)

    def test_transparency_on_and_off(self):
        for transparency in (False, True):
            with self.subTest(transparency=transparency):
                gif, capture, _ = self.record_scene("transparency-%d.gif" % transparency,
                                                    {PANEL_TRANSPARENCY: transparency}, period_ms=400, seconds=2,
                                                    final_picture=30)
                self.assertEqual(differing_box(gif.frames[-1].canvas, screenshot(capture)), None)
                flagged = [frame.transparent_index is not None for frame in gif.frames]
                self.assertEqual(flagged, [transparency] * len(gif.frames))
                if transparency:
                    # Frames after the first leave unchanged pixels transparent.
                    used = [frame.transparent_index in frame.indices for frame in gif.frames[1:]]
                    self.assertTrue(any(used), "no later frame uses its transparent index")
                    self.assertNotIn(gif.frames[0].transparent_index, gif.frames[0].indices)
                self.recorder_under_test.quit()

    def test_the_repeat_count_reaches_the_file(self):
        for count, repeat_value in (("0", 0), ("1", None), ("3", 2)):
            with self.subTest(count=count):
                gif, _, _ = self.record_scene("repeat-%s.gif" % count, {PANEL_REPEAT_COUNT: count}, seconds=1)
                self.assertEqual(gif.repeat_value, repeat_value)
                self.recorder_under_test.quit()

    def test_the_title_frame_comes_first_with_its_duration(self):
        gif, capture, _ = self.record_scene(
            "title.gif", {PANEL_TITLE_FRAME: True, PANEL_TITLE_SECONDS: "1.5", PANEL_TITLE_TEXT: "Hello"}, seconds=1)
        width, height = capture[2] - capture[0], capture[3] - capture[1]
        title = gif.frames[0]
        self.assertEqual((title.left, title.top, title.width, title.height), (0, 0, width, height))
        # The title's 1500 ms and the time from the countdown's end to the
        # first captured frame.
        self.assertGreaterEqual(title.delay_cs, 150)
        self.assertLessEqual(title.delay_cs * 10, 1500 + FRAME_INTERVAL_MS + LOAD_SLACK_MS)
        # White text on black, one line of five 8-pixel glyphs centred in a
        # 32-pixel slot.
        text_box = ((width - 40) // 2, (height - 32) // 2, (width - 40) // 2 + 40, (height - 32) // 2 + 8)
        picture = title.canvas
        colours = {colour for _, colour in picture.getcolors(1 << 16)}
        self.assertEqual(colours, {(0, 0, 0), (255, 255, 255)} if len(colours) == 2 else colours)
        white = picture.point(lambda v: 255 if v > 128 else 0).convert("L").getbbox()
        self.assertIsNotNone(white, "the title frame shows no text")
        self.assertTrue(text_box[0] <= white[0] and text_box[1] <= white[1] and white[2] <= text_box[2] and
                        white[3] <= text_box[3], "text at %s, outside %s" % (white, text_box))
        self.assertEqual(differing_box(gif.frames[1].canvas, screenshot(capture)), None)

    def test_the_elapsed_time_box_changes_as_the_seconds_pass(self):
        gif, capture, _ = self.record_scene("elapsed.gif", {PANEL_ELAPSED_TIME: True}, seconds=4)
        width, height = capture[2] - capture[0], capture[3] - capture[1]
        box = (width - 40, height - 16, width, height)
        shown = []  # (time the picture of the box appeared in ms, picture)
        elapsed = 0
        for frame in gif.frames:
            picture = frame.canvas.crop(box).tobytes()
            if not shown or shown[-1][1] != picture:
                shown.append((elapsed, picture))
            elapsed += frame.delay_cs * 10
        self.assertGreaterEqual(len(shown), 4, "the box showed %d different times" % len(shown))
        # Box k (k seconds) appears once k seconds are recorded; the GIF's
        # clock starts one frame interval into the recording.
        for k, (appeared, _) in enumerate(shown):
            self.assertAlmostEqual(appeared + FRAME_INTERVAL_MS, 1000 * k, delta=FRAME_INTERVAL_MS + LOAD_SLACK_MS,
                                   msg="box %d" % k)
        # The box is opaque black with white digits, over the scene.
        last = gif.frames[-1].canvas.crop(box)
        self.assertEqual({colour for _, colour in last.getcolors()}, {(0, 0, 0), (255, 255, 255)})
        self.assertEqual(last.getpixel((0, 0)), (0, 0, 0))
        outside = gif.frames[-1].canvas.crop((0, 0, width, height - 16))
        self.assertEqual(differing_box(outside, screenshot(capture).crop((0, 0, width, height - 16))), None)


if __name__ == "__main__":
    unittest.main()
