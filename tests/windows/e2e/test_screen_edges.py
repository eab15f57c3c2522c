"""A capture area that reaches past an edge of the screen: what lies on the
screen inside it, other programs' windows included, is recorded as it is,
and the part off the screen is black, in GIF and .vrl alike."""

import unittest

from PIL import Image

from e2e_support import (HEIGHT_BOX, WIDTH_BOX, RecorderCase, differing_box, to_16_bits, wait_until, window_settings,
                         wine_path, xdotool)
from gif_decoding import read_gif
from scene_picture import scene_picture
from stream_decoding import read_stream

CAPTURE_WIDTH, CAPTURE_HEIGHT = 240, 180
# How far the capture area reaches past the edge.
OVERHANG = 60


def screen_size():
    width, height = xdotool("getdisplaygeometry").split()
    return int(width), int(height)


def capture_places(screen_width, screen_height):
    """Capture areas (left, top) straddling each edge."""
    return {
        "left": (-OVERHANG, 300),
        "right": (screen_width - CAPTURE_WIDTH + OVERHANG, 300),
        "top": (400, -OVERHANG),
        "bottom": (400, screen_height - CAPTURE_HEIGHT + OVERHANG),
    }


class ScreenEdgeTest(RecorderCase):

    def record_straddling(self, edge, name):
        """Puts the capture area across edge over the scene, records a second
        into name and answers the capture area and the expected last frame."""
        screen_width, screen_height = screen_size()
        left, top = capture_places(screen_width, screen_height)[edge]
        path = self.path(name)
        # The last file's type is the one the save dialog offers first.
        recorder = self.recorder(window_settings(200, 200, CAPTURE_WIDTH + 100, CAPTURE_HEIGHT + 100,
                                                 lastfn=wine_path(path)))
        # The window's size for a capture area of the wanted size, then the
        # window moved so that the area lies where it should.
        self.driver.call("settext", recorder.window, WIDTH_BOX, CAPTURE_WIDTH)
        self.driver.call("settext", recorder.window, HEIGHT_BOX, CAPTURE_HEIGHT)
        wait_until(lambda: recorder.capture_size() == (CAPTURE_WIDTH, CAPTURE_HEIGHT), "the capture size")
        window = recorder.window_rect()
        capture = recorder.capture_rect()
        self.driver.call("move", recorder.window, window[0] + left - capture[0], window[1] + top - capture[1],
                         window[2] - window[0], window[3] - window[1])
        wanted = (left, top, left + CAPTURE_WIDTH, top + CAPTURE_HEIGHT)
        wait_until(lambda: recorder.capture_rect() == wanted, "the capture area at %s" % (wanted,))

        # Another program's window over the part on the screen.
        visible = (max(left, 0), max(top, 0), min(left + CAPTURE_WIDTH, screen_width),
                   min(top + CAPTURE_HEIGHT, screen_height))
        self.scene(visible)
        try:
            recorder.start_recording(path)
            recorder.wait_recorded(1)
            self.assertEqual(recorder.capture_rect(), wanted, "the capture area moved during the recording")
            recorder.stop()
        finally:
            # The next recorder is found by its window's title, which this
            # one must not share any longer.
            self._end_recorder(recorder)
        expected = Image.new("RGB", (CAPTURE_WIDTH, CAPTURE_HEIGHT), (0, 0, 0))
        expected.paste(scene_picture(0, visible[2] - visible[0], visible[3] - visible[1]),
                       (visible[0] - left, visible[1] - top))
        return path, expected

    def test_the_part_on_the_screen_is_recorded_and_the_rest_is_black(self):
        for edge in ("left", "right", "top", "bottom"):
            with self.subTest(edge=edge, output="gif"):
                path, expected = self.record_straddling(edge, "edge-%s.gif" % edge)
                gif = read_gif(path)
                self.assertEqual((gif.width, gif.height), (CAPTURE_WIDTH, CAPTURE_HEIGHT))
                self.assertIsNone(differing_box(gif.frames[-1].canvas, expected))
            with self.subTest(edge=edge, output="vrl"):
                path, expected = self.record_straddling(edge, "edge-%s.vrl" % edge)
                stream = read_stream(path)
                self.assertTrue(stream.complete)
                self.assertTrue(stream.frames[-1].pixels == to_16_bits(expected),
                                "the last frame is not the scene beside black")


if __name__ == "__main__":
    unittest.main()
