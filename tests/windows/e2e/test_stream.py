""".vrl recordings of the scene and of a real X program, read back with the
tests' own stream reader and with vistrel-convert."""

import os
import re
import subprocess
import unittest

from e2e_support import (FRAME_INTERVAL_MS, LOAD_SLACK_MS, PANEL_EXACT_COLOURS, PANEL_TITLE_FRAME, PANEL_TITLE_SECONDS,
                         PANEL_TITLE_TEXT, RecorderCase, convert, differing_box, screenshot, stream_pixels_to_image,
                         to_16_bits, wait_until, wine_path, window_settings, x_window, xdotool)
from gif_decoding import read_gif
from scene_picture import scene_picture
from stream_decoding import frame_rgb, groups_end_as_written, read_stream

MAX_FPS = 10
TILE_WIDTH, TILE_HEIGHT = 128, 16


def tile_rows(pixels, width, x, y, tile_width, tile_height):
    """The tile's rows of 16-bit pixels, joined."""
    return b"".join(pixels[2 * ((y + row) * width + x):2 * ((y + row) * width + x + tile_width)]
                    for row in range(tile_height))


def shortest_group_data(frames, width, height):
    """The inflated size of a group holding these frames when every tile is
    stored once per change and unchanged stretches cost one run byte."""
    size = 0
    for y in range(0, height, TILE_HEIGHT):
        for x in range(0, width, TILE_WIDTH):
            w, h = min(TILE_WIDTH, width - x), min(TILE_HEIGHT, height - y)
            tiles = [tile_rows(frame.pixels, width, x, y, w, h) for frame in frames]
            size += 2 * w * h
            run = 0
            for before, after in zip(tiles, tiles[1:]):
                if before == after:
                    run += 1
                else:
                    size += 1 + 2 * w * h
                    run = 0
            size += 1 if run else 0
    return size


def converter_info(path):
    """vistrel-convert --info: its exit status and its "name: value" lines."""
    result = convert("--info", wine_path(path))
    return result.returncode, dict(re.findall(r"^(\w+): (.*?)\r?$", result.stdout, re.MULTILINE))


def stream_settings(path):
    """Settings whose last file is a .vrl: the save dialog then offers that
    type first, and gives a typed name its extension when it has another."""
    return window_settings(120, 100, 420, 330, maxfps=MAX_FPS, lastfn=wine_path(path))


def xterm_geometry(window):
    values = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


class StreamRecordingTest(RecorderCase):

    def record_scene(self, name, panel=None, period_ms=0, seconds=3, final_picture=None):
        """Records the scene into a .vrl and answers the file read back, the
        capture rectangle and the recorded wall time in ms (from the end of
        the countdown to the stop)."""
        path = self.path(name)
        recorder = self.recorder(stream_settings(path))
        capture, wall_ms = self.record_over_scene(recorder, path, panel, period_ms, seconds, final_picture)
        return read_stream(path), capture, wall_ms

    def test_every_frame_is_the_screen_at_16_bits_and_the_delays_add_up_to_the_recorded_time(self):
        stream, capture, wall_ms = self.record_scene("cells.vrl", period_ms=500, seconds=3, final_picture=40)
        width, height = capture[2] - capture[0], capture[3] - capture[1]
        self.assertTrue(stream.complete)
        self.assertEqual((stream.width, stream.height), (width, height))
        self.assertTrue(groups_end_as_written(stream), stream.group_sizes)
        self.assertTrue(stream.frames[-1].pixels == to_16_bits(screenshot(capture)), "the last frame is not the screen")

        known = {to_16_bits(scene_picture(k, width, height)): k for k in range(41)}
        pictures = [known.get(frame.pixels) for frame in stream.frames]
        self.assertNotIn(None, pictures, "frames that show no picture of the scene: %s" %
                         [i for i, k in enumerate(pictures) if k is None])
        # The scene stepped one picture at a time, then jumped to 40.
        self.assertEqual(pictures[-1], 40)
        steps = sorted(set(pictures[:-1]) - {40})
        self.assertEqual(steps, list(range(steps[0], steps[0] + len(steps))))
        self.assertGreaterEqual(len(steps), 4)
        self.assertEqual(pictures, sorted(pictures))

        # Frames are due one interval apart and never taken before they are
        # due; one taken late lets the next come sooner, by at most an
        # interval. So any k frames after a frame span at least k - 1
        # intervals. The first comes one interval after the countdown.
        delays = [frame.delay for frame in stream.frames]
        interval = 1000 // MAX_FPS
        taken = [sum(delays[:i + 1]) for i in range(len(delays))]
        for i in range(len(taken)):
            for j in range(i + 1, len(taken)):
                self.assertGreaterEqual(taken[j] - taken[i], (j - i - 1) * interval, delays)
        self.assertGreaterEqual(delays[0], interval)
        self.assertLessEqual(delays[0], FRAME_INTERVAL_MS + LOAD_SLACK_MS)
        # Each picture stayed on for 500 ms, give or take a frame interval.
        firsts = [i for i in range(1, len(pictures)) if pictures[i] != pictures[i - 1]]
        for start, end in zip(firsts, firsts[1:-1]):
            self.assertAlmostEqual(sum(delays[start + 1:end + 1]), 500, delta=FRAME_INTERVAL_MS + LOAD_SLACK_MS,
                                   msg="picture %d" % pictures[start])
        self.assertAlmostEqual(sum(delays), wall_ms, delta=0.05 * wall_ms + 2 * FRAME_INTERVAL_MS + 300)

        # Tiles are stored once per change; unchanged ones cost a run byte.
        start = 0
        for count, data_size in zip(stream.group_sizes, stream.group_data_sizes):
            self.assertEqual(data_size, shortest_group_data(stream.frames[start:start + count], width, height))
            start += count

    def test_the_exact_colours_box_records_the_screen_at_24_bits(self):
        stream, capture, _ = self.record_scene("exact.vrl", {PANEL_EXACT_COLOURS: True}, period_ms=500, seconds=2,
                                               final_picture=40)
        self.assertTrue(stream.complete)
        self.assertEqual(stream.pixel_bits, 24)
        self.assertEqual(frame_rgb(stream.frames[-1].pixels, 24), screenshot(capture).tobytes(),
                         "the last frame is not the screen")

    def test_the_title_frame_comes_first_and_its_time_rides_on_the_first_captured_frame(self):
        stream, capture, _ = self.record_scene(
            "title.vrl", {PANEL_TITLE_FRAME: True, PANEL_TITLE_SECONDS: "1.5", PANEL_TITLE_TEXT: "Hello"}, seconds=1)
        width, height = capture[2] - capture[0], capture[3] - capture[1]
        # The title appears at once and is stored twice, both with no delay
        # of their own.
        title, again, first = stream.frames[:3]
        self.assertEqual((title.delay, again.delay), (0, 0))
        self.assertTrue(again.pixels == title.pixels, "the title's two frames differ")
        picture = stream_pixels_to_image(title.pixels, width, height)
        self.assertEqual({colour for _, colour in picture.getcolors(1 << 16)}, {(0, 0, 0), (248, 252, 248)})
        # One line of five 8-pixel glyphs centred in a 32-pixel slot.
        text_box = ((width - 40) // 2, (height - 32) // 2, (width - 40) // 2 + 40, (height - 32) // 2 + 8)
        white = picture.convert("L").getbbox()
        self.assertTrue(text_box[0] <= white[0] and text_box[1] <= white[1] and white[2] <= text_box[2] and
                        white[3] <= text_box[3], "text at %s, outside %s" % (white, text_box))
        # The first captured frame carries the title's 1500 ms and its own
        # frame interval.
        self.assertTrue(first.pixels == to_16_bits(scene_picture(0, width, height)), "the first captured frame")
        self.assertGreaterEqual(first.delay, 1500 + 1000 // MAX_FPS)
        self.assertLessEqual(first.delay, 1500 + FRAME_INTERVAL_MS + LOAD_SLACK_MS)
        self.assertTrue(all(frame.pixels == first.pixels for frame in stream.frames[3:]))

    def test_an_xterm_typed_into_while_recording_is_in_the_file_and_the_converter_reads_it_whole(self):
        path = self.path("xterm.vrl")
        recorder = self.recorder(stream_settings(path))
        capture = recorder.capture_rect()
        width, height = recorder.capture_size()
        # A terminal larger than the capture area, so that it covers the
        # area once moved there.
        environment = dict(os.environ, PS1="$ ", ENV="")
        xterm = subprocess.Popen(["xterm", "-title", "vistrel-e2e-xterm", "-geometry", "90x40+60+60", "-fa",
                                  "DejaVu Sans Mono", "-fs", "10", "-bg", "black", "-fg", "white", "-e", "/bin/sh", "-c",
                                  "printf '\\n\\n\\n\\n'; exec /bin/sh"],
                                 env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        self.addCleanup(xterm.wait)
        self.addCleanup(xterm.kill)
        window = x_window("vistrel-e2e-xterm")
        # Its top left corner just outside the capture area's, so that the
        # lines after the four blank ones are recorded; the window manager's
        # frame may shift a move, so it is measured and corrected.
        left, top, right, bottom = capture
        target = (left - 3, top - 3)
        place = target
        for _ in range(3):
            xdotool("windowmove", "--sync", window, *place)
            x, y, xterm_width, xterm_height = xterm_geometry(window)
            if (x, y) == target:
                break
            place = (place[0] + target[0] - x, place[1] + target[1] - y)
        self.assertEqual((x, y), target, "the xterm is not where it was put")
        self.assertTrue(x + xterm_width >= right and y + xterm_height >= bottom, "the xterm misses the capture area")

        recorder.start_recording(path)
        recorder.wait_recorded(1)
        xdotool("windowfocus", "--sync", window)
        # The command ends by renaming the terminal, which says it has run.
        xdotool("type", "--delay", 30, "echo recorded by vistrel; printf '\\033]2;typed-%s\\007' $((6*7))\n")
        wait_until(lambda: xdotool("getwindowname", window).strip() == "typed-42", "the typed command to run")
        typed = recorder.recorded_seconds()
        recorder.wait_recorded(typed + 1)
        # Taken while the terminal still has the focus: its cursor is drawn
        # differently without.
        still = to_16_bits(screenshot(capture))
        recorder.wait_recorded(typed + 2)
        recorder.stop()

        stream = read_stream(path)
        self.assertTrue(stream.complete)
        self.assertEqual((stream.width, stream.height), (width, height))
        self.assertTrue(stream.frames[-1].pixels == still, "the last frame is not the screen")
        self.assertTrue(stream.frames[0].pixels != still, "the typing left no trace in the recording")
        changes = sum(1 for a, b in zip(stream.frames, stream.frames[1:]) if a.pixels != b.pixels)
        self.assertGreaterEqual(changes, 2)

        status, info = converter_info(path)
        self.assertEqual(status, 0, info)
        self.assertEqual(info["damage"], "none")
        self.assertEqual(int(info["groups"]), len(stream.group_sizes))
        self.assertEqual(int(info["frames"]), len(stream.frames))
        total_ms = sum(frame.delay for frame in stream.frames)
        self.assertEqual(info["duration"].split()[0], "%d.%03d" % (total_ms // 1000, total_ms % 1000))
        self.assertTrue(info["size"].startswith("%d x %d pixels" % (width, height)), info["size"])

        gif_path = self.path("xterm.gif")
        result = convert(wine_path(path), wine_path(gif_path))
        self.assertEqual(result.returncode, 0, result.stderr)
        gif = read_gif(gif_path)
        self.assertEqual((gif.width, gif.height), (width, height))
        self.assertEqual(differing_box(gif.frames[-1].canvas, stream_pixels_to_image(still, width, height)), None)
        self.assertEqual(differing_box(gif.frames[0].canvas,
                                       stream_pixels_to_image(stream.frames[0].pixels, width, height)), None)
        gif_ms = sum(frame.delay_cs * 10 for frame in gif.frames)
        self.assertAlmostEqual(gif_ms, total_ms, delta=10 * len(gif.frames) + FRAME_INTERVAL_MS + 20)


if __name__ == "__main__":
    unittest.main()
