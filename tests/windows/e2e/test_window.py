"""The main window on the screen: where it appears, its hole, clicks and
drags, the size boxes, the controls that make way, the minimum size."""

import unittest

from e2e_support import (CAPTURE_FRAME, FRAME_RATE_AND_SIZE_CONTROLS, HEIGHT_BOX, MAX_FPS, RECORD, STOPPED_TITLE,
                         RecorderCase, WIDTH_BOX,
                         differing_box, read_settings, read_text, screenshot, wait_until, window_settings, wine_path,
                         x_window, xdotool)
from scene_picture import scene_picture


def drag(start, end, steps=8):
    """A press, moves in steps and a release, as a hand would drag."""
    xdotool("mousemove", *start)
    xdotool("mousedown", 1)
    for i in range(1, steps + 1):
        xdotool("mousemove", start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
    xdotool("mouseup", 1)


class WindowPlacementTest(RecorderCase):

    def test_window_appears_where_wnd_r_puts_it_with_the_hole_exactly_on_the_capture_area(self):
        recorder = self.recorder(window_settings(130, 90, 520, 410))
        self.assertEqual(recorder.window_rect(), (130, 90, 650, 500))

        left, top, right, bottom = recorder.window_rect()
        hole_left, hole_top, hole_right, hole_bottom = recorder.capture_rect()
        hole = (hole_left - left, hole_top - top, hole_right - left, hole_bottom - top)
        answer = self.driver.call("region", recorder.window).split()
        self.assertNotEqual(answer[0], "none", "the window has no region")
        rects = [tuple(int(v) for v in answer[1 + 4 * i:5 + 4 * i]) for i in range(int(answer[0]))]
        # Region rectangles never overlap, so their areas add up to the
        # region's: all of the window except the hole.
        area = sum((r[2] - r[0]) * (r[3] - r[1]) for r in rects)
        self.assertEqual(area, (right - left) * (bottom - top) - (hole[2] - hole[0]) * (hole[3] - hole[1]))
        for r in rects:
            self.assertTrue(0 <= r[0] and 0 <= r[1] and r[2] <= right - left and r[3] <= bottom - top, r)
            overlaps = r[0] < hole[2] and hole[0] < r[2] and r[1] < hole[3] and hole[1] < r[3]
            self.assertFalse(overlaps, "region rectangle %s covers part of the hole %s" % (r, hole))

        # Through the hole the screen shows the window beneath, up to the
        # frame line, which keeps the system's frame colour.
        capture = recorder.capture_rect()
        self.scene(capture)
        xdotool("windowactivate", "--sync", x_window(recorder.title()))
        width, height = capture[2] - capture[0], capture[3] - capture[1]
        expected = scene_picture(0, width, height)
        wait_until(lambda: differing_box(screenshot(capture), expected) is None, "the scene through the hole")
        frame_line = screenshot((capture[0] - 1, capture[1] - 1, capture[2] + 1, capture[1]))
        self.assertEqual(len(frame_line.getcolors()), 1, "the frame line above the hole is not one colour")
        self.assertNotIn(frame_line.getpixel((0, 0)), [colour for _, colour in expected.getcolors()])

    def test_a_window_stored_where_its_bar_cannot_be_grabbed_comes_back_on_the_screen(self):
        width, height = (int(v) for v in xdotool("getdisplaygeometry").split())
        # Off every screen, beyond each corner: moved on by the shortest way,
        # with its size. (The window manager itself pulls on a window that
        # is partly on the screen.)
        cases = (
            ("5000 5000 6000 6000", (width - 1000, height - 1000, width, height)),
            ("-3000 -2000 -2400 -1600", (0, 0, 600, 400)),
        )
        for stored, expected in cases:
            with self.subTest(stored=stored):
                recorder = self.recorder({"wnd_r": stored, "maxfps": 10, "prefs": 0})
                try:
                    wait_until(lambda: recorder.window_rect() == expected, "the window at %s" % (expected,))
                finally:
                    # The next case finds its window by the title this one shows.
                    self._end_recorder(recorder)
                self.assertEqual(dict(read_settings(recorder.settings_path))["wnd_r"], "%d %d %d %d" % expected)

    def test_click_in_the_hole_reaches_the_window_below_and_a_drag_on_the_bar_moves_the_window(self):
        recorder = self.recorder(window_settings(100, 100, 500, 400))
        capture = recorder.capture_rect()
        log = self.path("clicks.log")
        self.scene(capture, click_log=log)
        xdotool("windowactivate", "--sync", x_window(recorder.title()))
        xdotool("mousemove", capture[0] + 120, capture[1] + 70)
        xdotool("click", 1)
        wait_until(lambda: read_text(log), "the scene to log the click")
        self.assertEqual(read_text(log).split(), ["left", "120", "70"])

        frame = self.driver.rect(recorder.window, CAPTURE_FRAME)
        window = recorder.window_rect()
        # A point on the bar below the frame, right of the size boxes and
        # left of the buttons: the window's own surface.
        start = (frame[0] + (frame[2] - frame[0]) // 2, frame[3] + (window[3] - frame[3]) // 2)
        drag(start, (start[0] + 40, start[1] + 30))
        # The window follows the pointer in steps; only the end of the drag counts.
        moved_by_drag = (window[0] + 40, window[1] + 30, window[2] + 40, window[3] + 30)
        wait_until(lambda: recorder.window_rect() == moved_by_drag, "the window to move by the drag")


class WindowSizeTest(RecorderCase):

    def test_typing_640_into_the_width_box_widens_the_capture_after_the_third_digit(self):
        recorder = self.recorder(window_settings(50, 50, 500, 400))
        width, height = recorder.capture_size()
        for typed, expected_width in (("6", width), ("64", width), ("640", 640)):
            self.driver.call("settext", recorder.window, WIDTH_BOX, typed)
            if expected_width != width:
                wait_until(lambda: recorder.capture_size()[0] == expected_width, "capture width %d" % expected_width)
            self.assertEqual(recorder.capture_size(), (expected_width, height), "after typing %s" % typed)
        self.assertEqual(recorder.text(WIDTH_BOX), "640")
        self.assertEqual(recorder.text(HEIGHT_BOX), str(height))

    def test_a_typed_size_keeps_the_whole_window_on_the_screen_and_the_boxes_show_the_size_in_force(self):
        screen_width, screen_height = (int(v) for v in xdotool("getdisplaygeometry").split())
        recorder = self.recorder(window_settings(200, 150, 551, 335))
        for box in (WIDTH_BOX, HEIGHT_BOX):
            self.driver.call("settext", recorder.window, box, "8000")
        wait_until(lambda: recorder.window_rect()[2] - recorder.window_rect()[0] >= screen_width - 10,
                   "the window as wide as the screen")
        wait_until(lambda: recorder.window_rect()[3] - recorder.window_rect()[1] >= screen_height - 10,
                   "the window as high as the screen")
        left, top, right, bottom = recorder.window_rect()
        self.assertGreaterEqual((left, top), (0, 0))
        self.assertLessEqual((right, bottom), (screen_width, screen_height))
        for control in (RECORD, WIDTH_BOX):
            control_left, control_top, control_right, control_bottom = self.driver.rect(recorder.window, control)
            self.assertTrue(0 <= control_left and control_right <= screen_width and control_bottom <= screen_height)
        width, height = recorder.capture_size()
        wait_until(lambda: recorder.text(WIDTH_BOX) == str(width), "the width in force in its box")
        self.assertEqual(recorder.text(HEIGHT_BOX), str(height))
        # Too small a size is not taken; leaving the box shows the one in force.
        for box in (WIDTH_BOX, HEIGHT_BOX):
            self.driver.call("settext", recorder.window, box, "1")
        xdotool("windowactivate", "--sync", x_window(STOPPED_TITLE))
        for control in (WIDTH_BOX, MAX_FPS):
            control_left, control_top, control_right, control_bottom = self.driver.rect(recorder.window, control)
            xdotool("mousemove", (control_left + control_right) // 2, (control_top + control_bottom) // 2, "click", 1)
        wait_until(lambda: recorder.text(WIDTH_BOX) == str(width), "the width in force in its box")
        wait_until(lambda: recorder.text(HEIGHT_BOX) == str(height), "the height in force in its box")
        self.assertEqual(recorder.capture_size(), (width, height))
        # A frame rate outside the box's range is not taken either; leaving
        # the box (which has the focus now) shows the rate in force.
        self.driver.call("settext", recorder.window, MAX_FPS, "0")
        control_left, control_top, control_right, control_bottom = self.driver.rect(recorder.window, WIDTH_BOX)
        xdotool("mousemove", (control_left + control_right) // 2, (control_top + control_bottom) // 2, "click", 1)
        wait_until(lambda: recorder.text(MAX_FPS) == "10", "the frame rate in force in its box")

    def test_narrowing_hides_the_frame_rate_and_size_controls_and_widening_shows_them(self):
        recorder = self.recorder(window_settings(50, 50, 600, 400))
        for width, all_shown in ((600, True), (230, False), (600, True)):
            self.driver.call("move", recorder.window, 50, 50, width, 400)
            wait_until(lambda: recorder.window_rect()[2] == 50 + width, "window width %d" % width)
            record_left = self.driver.rect(recorder.window, RECORD)[0]
            shown = []
            for control in FRAME_RATE_AND_SIZE_CONTROLS:
                fits = self.driver.rect(recorder.window, control)[2] <= record_left - 4
                self.assertEqual(recorder.state(control)["visible"], fits,
                                 "control %d at window width %d" % (control, width))
                shown.append(fits)
            self.assertEqual(all(shown), all_shown, "window width %d" % width)

    def test_the_window_cannot_be_made_smaller_than_160_by_120(self):
        recorder = self.recorder(window_settings(300, 300, 500, 400))
        left, top, right, bottom = recorder.window_rect()
        # The bottom-right corner of the sizing border, dragged far up and left.
        drag((right - 2, bottom - 2), (left + 20, top + 20), steps=12)
        size = wait_until(lambda: recorder.window_rect() != (left, top, right, bottom) and recorder.window_rect(),
                          "the window to shrink")
        wait_until(lambda: recorder.window_rect() == (left, top, left + 160, top + 120),
                   "a 160 x 120 window (it is %s)" % (size,))


class WindowCloseTest(RecorderCase):

    def test_closing_the_window_during_a_recording_stops_it_completes_the_file_and_ends(self):
        for name in ("closed.gif", "closed.vrl"):
            with self.subTest(name=name):
                path = self.path(name)
                # The last file's type is the one the save dialog offers first.
                recorder = self.recorder(window_settings(100, 100, 420, 330, lastfn=wine_path(path)))
                self.scene(recorder.capture_rect(), period_ms=300)
                try:
                    recorder.start_recording(path)
                    recorder.wait_recorded(1)
                    recorder.quit()
                finally:
                    self._end_recorder(recorder)
                self.assert_several_frames(path)


if __name__ == "__main__":
    unittest.main()
