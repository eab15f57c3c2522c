"""What the recorder draws over the captured screen, and where it captures
when its window is dragged: the press rings around the pointer, the cursor
at the pointer's hot spot, and the capture following the hole."""

import math
import unittest

from e2e_support import (CAPTURE_FRAME, PANEL_MOUSE_PRESS, RecorderCase, differing_box, screenshot, wait_until,
                         window_settings, x_window, xdotool)
from gif_decoding import read_gif
from scene_picture import scene_picture

RING_RADII = (8.0, 12.0)  # the black ring's outside, antialiased, and the white one's inside
CURSOR_SIZE = 32


def changed(picture, plain, x, y):
    """Whether the pixel differs from the plain scene to five bits."""
    return [v & 0xF8 for v in picture.getpixel((x, y))] != [v & 0xF8 for v in plain.getpixel((x, y))]


def largest_difference(a, b):
    return max(abs(x - y) for x, y in zip(a, b))


def distinct_in_order(values):
    answer = []
    for value in values:
        if not answer or answer[-1] != value:
            answer.append(value)
    return answer


class OverlayCase(RecorderCase):

    def start(self, name, panel, scene_rect=lambda capture: capture):
        """A recorder recording into name over the scene, which covers
        scene_rect(the hole's rectangle)."""
        self.recorder_under_test = recorder = self.recorder(window_settings(120, 100, 420, 330))
        self.capture = recorder.capture_rect()
        self.size = recorder.capture_size()
        self.scene_rect = scene_rect(self.capture)
        self.scene(self.scene_rect)
        recorder.start_recording(self.path(name), panel)
        return recorder

    def hold(self, seconds=1):
        """Keeps things as they are for that many more recorded seconds."""
        recorder = self.recorder_under_test
        recorder.wait_recorded(recorder.recorded_seconds() + seconds)

    def assert_rings(self, picture, plain, centre, where):
        """The black and white rings around centre, seen in the pixels for
        which where(x, y) holds (away from the cursor image): the pixels
        that differ from the plain scene near centre all lie on the rings,
        and the rings run all the way round."""
        cx, cy = centre
        width, height = picture.size
        reach = int(RING_RADII[1]) + 2
        for y in range(max(0, cy - reach), min(height, cy + reach + 1)):
            for x in range(max(0, cx - reach), min(width, cx + reach + 1)):
                if not where(x, y):
                    continue
                distance = math.hypot(x - cx, y - cy)
                if changed(picture, plain, x, y):
                    self.assertTrue(RING_RADII[0] <= distance <= RING_RADII[1],
                                    "pixel (%d, %d) at %.1f from the centre changed" % (x, y, distance))
        for degrees in range(0, 360, 10):
            ray = [(round(cx + r * math.cos(math.radians(degrees))), round(cy + r * math.sin(math.radians(degrees))))
                   for r in (8.5, 9.0, 9.5, 10.0, 10.5, 11.0)]
            ray = [(x, y) for x, y in ray if 0 <= x < width and 0 <= y < height and where(x, y)]
            if ray:
                self.assertTrue(any(changed(picture, plain, x, y) for x, y in ray),
                                "no ring at %d degrees around %s" % (degrees, centre))
        colours = [picture.getpixel((x, y)) for x in range(max(0, cx - reach), min(width, cx + reach))
                   for y in range(max(0, cy - reach), min(height, cy + reach)) if where(x, y)]
        # Each frame's palette may shift them a little.
        self.assertTrue(any(max(colour) <= 8 for colour in colours), "the black ring is missing")
        self.assertTrue(any(min(colour) >= 240 for colour in colours), "the white ring is missing")


class PressRingsTest(OverlayCase):

    def test_rings_mark_the_pointer_while_the_left_or_right_button_is_held_with_the_option_on(self):
        for mouse_press in (True, False):
            with self.subTest(mouse_press=mouse_press):
                name = "press-%d.gif" % mouse_press
                self.start(name, {PANEL_MOUSE_PRESS: mouse_press})
                # Over the scene, a Wine window, so that the recorder sees
                # the buttons; in a cell, clear of every edge of the scene.
                hot_spot = (150, 60)
                xdotool("mousemove", self.capture[0] + hot_spot[0], self.capture[1] + hot_spot[1])
                self.hold()
                for button in (1, 3):
                    xdotool("mousedown", button)
                    self.hold()
                    xdotool("mouseup", button)
                    self.hold()
                self.recorder_under_test.stop()

                gif = read_gif(self.path(name))
                plain = scene_picture(0, *self.size)
                # The rings are centred one pixel right of and below the hot spot.
                centre = (hot_spot[0] + 1, hot_spot[1] + 1)
                # The cursor image, if Wine lets the recorder draw it, lies
                # right of and below the hot spot.
                away_from_cursor = lambda x, y: x < hot_spot[0] or y < hot_spot[1]
                marked = []
                # Above the hot spot only the upper half of the rings can be.
                above = (centre[0] - 14, 0, centre[0] + 14, hot_spot[1])
                for frame in gif.frames:
                    marked.append(differing_box(frame.canvas.crop(above), plain.crop(above)) is not None)
                    if marked[-1]:
                        self.assert_rings(frame.canvas, plain, centre, away_from_cursor)
                self.assertEqual(distinct_in_order(marked), [False, True, False, True, False] if mouse_press else [False])
                self.recorder_under_test.quit()


class CursorTest(OverlayCase):

    def test_the_cursor_is_drawn_from_its_hot_spot_and_over_the_rings(self):
        recorder = self.start("cursor.gif", {PANEL_MOUSE_PRESS: True})
        # Wine hands the recorder a cursor it can draw only while the
        # pointer is over one of the recorder's own windows and that window
        # is active: the frame line around the hole, just outside the
        # capture, at -1 in frame coordinates. From the left and top lines
        # the cursor image reaches into the capture; a press there reaches
        # the recorder.
        xdotool("windowactivate", "--sync", x_window(recorder.title()))
        self.hold()
        spots = ((-1, 80), (150, -1))
        for spot in spots:
            xdotool("mousemove", self.capture[0] + spot[0], self.capture[1] + spot[1])
            self.hold()
        xdotool("mousedown", 1)
        self.hold()
        xdotool("mouseup", 1)
        self.hold()
        recorder.stop()

        gif = read_gif(self.path("cursor.gif"))
        plain = scene_picture(0, *self.size)
        boxes = distinct_in_order([differing_box(frame.canvas, plain) for frame in gif.frames])
        frames = {differing_box(frame.canvas, plain): frame.canvas for frame in gif.frames}
        self.assertEqual(len(boxes), 5, "the changed areas, frame after frame: %s" % boxes)
        self.assertIsNone(boxes[0], "the first frame, with the pointer far away, shows more than the scene")
        cursors, pressed = boxes[1:3], boxes[3]
        self.assertEqual(boxes[4], cursors[1], "the rings stay after the release")
        # Each image starts at most a cursor's size up and left of the hot
        # spot and reaches beyond it.
        for box, spot in zip(cursors, spots):
            self.assertTrue(spot[0] - CURSOR_SIZE < box[0] <= max(spot[0], 0) < box[2] <= spot[0] + CURSOR_SIZE + 1,
                            "cursor at %s for the hot spot %s" % (box, spot))
            self.assertTrue(spot[1] - CURSOR_SIZE < box[1] <= max(spot[1], 0) < box[3] <= spot[1] + CURSOR_SIZE + 1,
                            "cursor at %s for the hot spot %s" % (box, spot))
        # The same image at both places, but for the column and the row
        # that the hole's edges cut off.
        # Its edges are blended with what lies beneath, which differs, and
        # each frame has a palette of its own.
        first, second = (self.cursor_image(frames[box], plain, box, spot) for box, spot in zip(cursors, spots))
        self.assertGreater(len(first), 20)
        self.assertLessEqual(len(first.keys() ^ second.keys()), 0.2 * len(first.keys() | second.keys()))
        same = [at for at in first.keys() & second.keys() if largest_difference(first[at], second[at]) <= 16]
        self.assertGreaterEqual(len(same), 0.5 * len(first))

        # While the button is held, the rings lie under the cursor: where
        # the cursor covers all beneath it (its black outline and white
        # body), the rings do not show.
        spot = spots[1]
        self.assert_rings(frames[pressed], plain, (spot[0] + 1, spot[1] + 1), lambda x, y: x < spot[0])
        opaque = [at for at in same if max(second[at]) <= 6 or min(second[at]) >= 235]
        self.assertGreater(len(opaque), 20)
        for dx, dy in opaque:
            covered = (spot[0] + dx, spot[1] + dy)
            self.assertLessEqual(largest_difference(frames[pressed].getpixel(covered), second[dx, dy]), 16, covered)

    @staticmethod
    def cursor_image(picture, plain, box, spot):
        """The cursor's pixels in box by their place relative to the hot
        spot, from one pixel right of and below it."""
        pixels = {}
        for y in range(max(box[1], spot[1] + 1), box[3]):
            for x in range(max(box[0], spot[0] + 1), box[2]):
                if changed(picture, plain, x, y):
                    pixels[x - spot[0], y - spot[1]] = picture.getpixel((x, y))
        return pixels


class PanningTest(OverlayCase):

    def test_dragging_the_window_while_recording_captures_under_the_hole_s_new_place(self):
        # A scene reaching beyond the hole to the right and below.
        recorder = self.start("pan.gif", None, lambda c: (c[0], c[1], c[2] + 120, c[3] + 90))
        capture, scene_rect = self.capture, self.scene_rect
        self.hold()

        frame = self.driver.rect(recorder.window, CAPTURE_FRAME)
        window = recorder.window_rect()
        start = ((frame[0] + frame[2]) // 2, frame[3] + (window[3] - frame[3]) // 2)
        offset = (60, 40)
        xdotool("mousemove", *start)
        xdotool("mousedown", 1)
        for i in range(1, 9):
            xdotool("mousemove", start[0] + offset[0] * i // 8, start[1] + offset[1] * i // 8)
        xdotool("mouseup", 1)
        # The window keeps to the pointer from where the press happened,
        # however late the recorder handles it.
        moved = (capture[0] + offset[0], capture[1] + offset[1], capture[2] + offset[0], capture[3] + offset[1])
        try:
            wait_until(lambda: recorder.capture_rect() == moved, "the hole at its new place")
        except AssertionError:
            self.assertEqual(recorder.capture_rect(), moved, "the hole after the drag")
        # The pointer rests on the bar, out of the capture.
        self.hold()
        recorder.stop()

        gif = read_gif(self.path("pan.gif"))
        scene = scene_picture(0, scene_rect[2] - scene_rect[0], scene_rect[3] - scene_rect[1])
        self.assertEqual((gif.width, gif.height), self.size)
        self.assertIsNone(differing_box(gif.frames[0].canvas, scene.crop((0, 0) + self.size)))
        width, height = self.size
        self.assertIsNone(differing_box(gif.frames[-1].canvas,
                                        scene.crop((offset[0], offset[1], offset[0] + width, offset[1] + height))))
        self.assertIsNone(differing_box(gif.frames[-1].canvas, screenshot(moved)))


if __name__ == "__main__":
    unittest.main()
