"""The pointer on recordings made over other programs: the cursor of the
client under it (the scene's own square, an xterm's), drawn where the
pointer is; the press rings while a button is held; nothing with
--no-cursor."""

import subprocess
import time
import unittest

from x11_e2e_support import (SessionCase, area_argument, differing_box_16, park_pointer, record, screenshot,
                             stream_frames, wait_until, xdotool)
from x_display import SCREEN_HEIGHT, SCREEN_WIDTH

SCENE_AREA = (200, 150, 240, 180)


def last_frame(path):
    frames, _ = stream_frames(path)
    return frames[-1]


class PointerTest(SessionCase):
    def record_briefly(self, area, *options):
        path = self.path("pointer-%d.vrl" % time.monotonic_ns())
        status, out, err = record(["--area", area_argument(area), "--fps", "20", "--duration", "1", "--quiet"]
                                  + list(options) + [path])
        self.assertEqual(status, 0, err)
        return last_frame(path)

    def test_the_cursor_of_the_window_under_the_pointer_is_drawn_at_the_pointer(self):
        scene = self.scene(SCENE_AREA, square_cursor=True)
        scene.show_number(3)
        left, top = SCENE_AREA[0], SCENE_AREA[1]
        for x, y in ((300, 200), (205, 155), (436, 326)):
            with self.subTest(pointer=(x, y)):
                xdotool("mousemove", x, y)
                frame = self.record_briefly(SCENE_AREA)
                plain = screenshot(SCENE_AREA)
                # The scene's cursor is a 9 x 9 red square around its hot
                # spot, clipped by the area near its edges.
                fx, fy = x - left, y - top
                expected = (max(fx - 4, 0), max(fy - 4, 0), min(fx + 5, SCENE_AREA[2]), min(fy + 5, SCENE_AREA[3]))
                self.assertEqual(differing_box_16(frame, plain), expected)
                self.assertEqual(frame.getpixel((fx, fy)), (248, 0, 0))

    def test_no_cursor_leaves_the_screen_as_it_is(self):
        scene = self.scene(SCENE_AREA, square_cursor=True)
        scene.show_number(4)
        xdotool("mousemove", 300, 200)
        frame = self.record_briefly(SCENE_AREA, "--no-cursor")
        self.assertIsNone(differing_box_16(frame, screenshot(SCENE_AREA)))

    def test_an_xterms_cursor_is_drawn_over_the_xterm(self):
        xterm = subprocess.Popen(["xterm", "-geometry", "60x15+640+100", "-title", "vistrel-e2e-xterm", "-e",
                                  "sh", "-c", "printf 'recorded by vistrel\\n'; sleep 600"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (xterm.kill(), xterm.wait()))
        window = wait_until(lambda: subprocess.run(["xdotool", "search", "--name", "^vistrel-e2e-xterm$"],
                                                   capture_output=True, text=True).stdout.split(), "the xterm")[0]
        geometry = {}

        def placed():
            # The window manager may show the window before it has moved it
            # where the xterm asked, so its place counts once it is on the
            # screen.
            geometry.update(dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", window).split()))
            left, top = int(geometry.get("X", "-1")), int(geometry.get("Y", "-1"))
            width, height = int(geometry.get("WIDTH", "0")), int(geometry.get("HEIGHT", "0"))
            return width > 100 and left >= 0 and top >= 0 and left + width <= SCREEN_WIDTH and \
                top + height <= SCREEN_HEIGHT

        wait_until(placed, "the xterm on the screen")
        area = (int(geometry["X"]), int(geometry["Y"]), int(geometry["WIDTH"]), int(geometry["HEIGHT"]))
        # The text is drawn once the xterm shows it.
        wait_until(lambda: screenshot(area).getextrema() != ((255, 255), (255, 255), (255, 255)), "xterm's text")
        x, y = area[0] + area[2] // 2, area[1] + area[3] // 2
        xdotool("mousemove", x, y)
        frame = self.record_briefly(area)
        box = differing_box_16(frame, screenshot(area))
        self.assertIsNotNone(box, "the cursor is on the frame")
        # xterm's text cursor is an I-beam around its hot spot: taller than
        # wide, within a cursor's size of the pointer.
        fx, fy = x - area[0], y - area[1]
        self.assertTrue(box[0] <= fx < box[2] + 2 and box[1] <= fy < box[3] + 2, (box, fx, fy))
        self.assertLess(box[2] - box[0], 24)
        self.assertLess(box[3] - box[1], 32)
        self.assertGreater(box[3] - box[1], box[2] - box[0])
        park_pointer()
        self.assertIsNone(differing_box_16(self.record_briefly(area), screenshot(area)))

    def test_press_rings_go_around_the_pointer_while_a_button_is_held(self):
        scene = self.scene(SCENE_AREA)
        scene.show_number(5)
        x, y = 320, 240
        cx, cy = x - SCENE_AREA[0] + 1, y - SCENE_AREA[1] + 1
        xdotool("mousemove", x, y)
        for button in ("1", "3"):
            with self.subTest(button=button):
                xdotool("mousedown", button)
                try:
                    frame = self.record_briefly(SCENE_AREA, "--press-rings", "--no-cursor")
                finally:
                    xdotool("mouseup", button)
                # The black ring's axis pixels at distance 10, the white one's at 9.
                for dx, dy in ((10, 0), (-10, 0), (0, 10), (0, -10)):
                    self.assertEqual(frame.getpixel((cx + dx, cy + dy)), (0, 0, 0))
                for dx, dy in ((9, 0), (-9, 0), (0, 9), (0, -9)):
                    self.assertEqual(frame.getpixel((cx + dx, cy + dy)), (248, 252, 248))
        # No button: no rings.
        frame = self.record_briefly(SCENE_AREA, "--press-rings", "--no-cursor")
        self.assertIsNone(differing_box_16(frame, screenshot(SCENE_AREA)))


if __name__ == "__main__":
    unittest.main()
