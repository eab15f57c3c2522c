"""The native window itself: the hole, clicks through it, dragging by the
bar (which pans the captured area during a recording), the size boxes, the
recording window on top without a frame with the capture area kept in
place, closing during a recording, and the program without a display."""

import os
import subprocess
import time
import unittest

from gui_support import (PROGRAM, SCREEN_HEIGHT, SCREEN_WIDTH, WindowCase, active_window, differing_box, differing_box_16, park_pointer,
                         read_settings, run, scene_picture, screenshot, show_on_root, stream_frame_image, wait_until,
                         window_settings, xdotool)
from stream_decoding import read_stream

def window_state(window, atom):
    return run("xprop", "-id", window, atom).stdout


class WindowTest(WindowCase):

    def test_the_hole_is_the_capture_area_inside_the_frame_line_also_after_minimising(self):
        show_on_root(scene_picture(2), self.folder)
        recorder = self.recorder(window_settings(160, 120, 500, 400))
        left, top, width, height = rect = recorder.capture_rect()
        for moment in ("shown", "minimised and shown again"):
            with self.subTest(moment=moment):
                wait_until(lambda: differing_box(screenshot(rect), scene_picture(2).crop(
                    (left, top, left + width, top + height))) is None, "the scene in the hole")
                ring = screenshot((left - 1, top - 1, width + 2, height + 2))
                for x, y in ((0, 0), (width // 2, 0), (width + 1, height // 2), (width // 2, height + 1),
                             (0, height // 2)):
                    self.assertEqual(ring.getpixel((x, y)), (0, 0, 0), "the frame line at %d, %d" % (x, y))
            xdotool("windowminimize", "--sync", recorder.window)
            xdotool("windowactivate", "--sync", recorder.window)
            wait_until(lambda: recorder.capture_rect() == rect, "the window where it was")

    def test_a_click_in_the_hole_reaches_the_window_below_and_one_on_the_bar_does_not(self):
        below = self.xterm("100x40+60+40")
        recorder = self.recorder(window_settings(160, 120, 500, 400))
        left, top, width, height = recorder.capture_rect()
        record = recorder.geometry()["record"]
        # Left of the Record button the bar is the window's own surface.
        xdotool("mousemove", record[0] - 20, record[1] + record[3] // 2, "click", 1)
        wait_until(lambda: active_window() == recorder.window, "the recorder to take the focus")
        xdotool("mousemove", left + width // 2, top + height // 2, "click", 1)
        wait_until(lambda: active_window() == below, "the xterm below the hole to take the focus")

    def test_dragging_the_bar_moves_the_window_with_its_capture_area(self):
        recorder = self.recorder(window_settings(160, 120, 500, 400))
        before = recorder.capture_rect()
        height_box = recorder.geometry()["height"]
        record = recorder.geometry()["record"]
        x, y = (height_box[0] + height_box[2] + record[0]) // 2, record[1] + record[3] // 2
        xdotool("mousemove", x, y, "mousedown", 1)
        for step in range(1, 7):
            xdotool("mousemove", x + 10 * step, y + 7 * step)
        xdotool("mouseup", 1)
        moved = (before[0] + 60, before[1] + 42, before[2], before[3])
        wait_until(lambda: recorder.capture_rect() == moved, "the capture area at %s" % (moved,))

    def test_dragging_during_a_recording_pans_the_captured_area(self):
        show_on_root(scene_picture(7), self.folder)
        recorder = self.recorder(window_settings(160, 120, 500, 400, lastfn=self.path("pan.vrl")))
        recorder.start_recording("pan.vrl")
        before = recorder.capture_rect()
        status = recorder.geometry()["status"]
        # The status line is a label: the window's own surface.
        x, y = status[0] + 20, status[1] + status[3] // 2
        xdotool("mousemove", x, y, "mousedown", 1)
        for step in range(1, 5):
            xdotool("mousemove", x + 12 * step, y)
        xdotool("mouseup", 1)
        park_pointer()
        moved = (before[0] + 48, before[1], before[2], before[3])
        wait_until(lambda: recorder.capture_rect() == moved, "the capture area at %s" % (moved,))
        time.sleep(0.5)
        # Before the stop: afterwards the window moves while its frame comes back.
        screen_there, screen_before = screenshot(moved), screenshot(before)
        recorder.stop()
        stream = read_stream(self.path("pan.vrl"))
        last = stream_frame_image(stream.frames[-1].pixels, stream.width, stream.height)
        self.assertEqual((stream.width, stream.height), before[2:])
        self.assertEqual(differing_box_16(last, screen_there), None)
        self.assertNotEqual(differing_box_16(last, screen_before), None)

    def test_the_size_boxes_set_the_capture_size(self):
        recorder = self.recorder(window_settings(160, 120, 500, 400))
        left, top = recorder.capture_rect()[:2]
        for box, text, expected in (("width", "640", (640, None)), ("height", "300", (None, 300)),
                                    ("width", "100", (640, None))):
            with self.subTest(box=box, text=text):
                recorder.click(box)
                xdotool("key", "ctrl+a")
                xdotool("type", text)
                # A width below 160 leaves the window as it is, and the box
                # then shows the width it has.
                want = lambda size: all(e is None or e == s for e, s in zip(expected, size))
                wait_until(lambda: want(recorder.capture_rect()[2:]), "capture size %s" % (expected,))
        self.assertEqual(recorder.capture_rect()[:2], (left, top))

    def test_a_typed_size_keeps_the_whole_window_on_the_screen_and_the_boxes_show_the_size_in_force(self):
        recorder = self.recorder(window_settings(200, 150, 551, 335))
        width, height = recorder.capture_rect()[2:]

        def type_into(box, text, keys=("ctrl+a",)):
            recorder.click(box)
            for key in keys:
                xdotool("key", key)
            xdotool("type", text)

        # Too small a width is not taken; leaving the box shows the width in
        # force, so that a 0 typed after it makes ten times that width (held
        # to the screen's), where the 1 shown before made 10, not taken either.
        type_into("width", "1")
        recorder.click("maxfps")
        type_into("width", "0", keys=("End",))
        wait_until(lambda: recorder.capture_rect()[2] > width, "the width typed after the one in force")
        # However large the typed size, the whole window stays on the screen.
        for box in ("width", "height"):
            type_into(box, "99999")
        # The digits come one by one: 999 is taken as it is, the rest held
        # to the screen.
        wait_until(lambda: recorder.capture_rect()[3] > SCREEN_HEIGHT - 200, "the height held to the screen's")

        def on_screen(name):
            left, top, control_width, control_height, shown = recorder.geometry()[name]
            return left >= 0 and top >= 0 and left + control_width <= SCREEN_WIDTH and \
                top + control_height <= SCREEN_HEIGHT

        for name in ("capture", "record", "stop", "width", "height"):
            wait_until(lambda: on_screen(name), "%s on the screen" % name)
        self.assertGreater(recorder.capture_rect()[2], SCREEN_WIDTH - 100)

    def test_narrowing_the_window_hides_the_frame_rate_and_size_controls_before_they_reach_record(self):
        recorder = self.recorder(window_settings(160, 120, 500, 400))
        controls = ("maxfps-label", "maxfps", "size-label", "width", "times-label", "height")
        self.assertTrue(all(recorder.shown(name) for name in controls))
        for width, shown in ((250, None), (170, False), (700, True)):
            with self.subTest(width=width):
                xdotool("windowsize", "--sync", recorder.window, width, 380)
                wait_until(lambda: recorder.capture_rect()[2] == width - 14, "the window %d wide" % width)
                geometry = recorder.geometry()
                record_left = geometry["record"][0]
                for name in controls:
                    left, _, control_width, _, visible = geometry[name]
                    # Shown exactly when it stays four pixels clear of Record.
                    self.assertEqual(visible == 1, left + control_width <= record_left - 4, name)
                    if shown is not None:
                        self.assertEqual(visible == 1, shown, name)

    def test_while_recording_the_window_is_on_top_without_a_frame_and_the_capture_area_stays(self):
        recorder = self.recorder(window_settings(160, 120, 500, 400, lastfn=self.path("still.gif")))
        before = recorder.capture_rect()
        recorder.start_recording("still.gif")
        self.assertIn("_NET_WM_STATE_ABOVE", window_state(recorder.window, "_NET_WM_STATE"))
        # The second field of _MOTIF_WM_HINTS is the decorations: none.
        self.assertRegex(window_state(recorder.window, "_MOTIF_WM_HINTS"), r"= 0x2, 0x0")
        wait_until(lambda: recorder.capture_rect() == before, "the capture area where it was")
        self.assertFalse(recorder.shown("width"))
        self.assertTrue(recorder.shown("status"))
        recorder.stop()
        self.assertNotIn("_NET_WM_STATE_ABOVE", window_state(recorder.window, "_NET_WM_STATE"))
        wait_until(lambda: recorder.capture_rect() == before, "the capture area where it was after the stop")
        self.assertTrue(recorder.shown("width"))

    def test_closing_the_window_during_a_recording_finishes_the_file_and_saves_the_settings(self):
        recorder = self.recorder(window_settings(160, 120, 500, 400, lastfn=self.path("closed.vrl")))
        recorder.start_recording("closed.vrl")
        time.sleep(1.0)
        # openbox's own key for closing the active window: a WM_DELETE_WINDOW.
        xdotool("windowactivate", "--sync", recorder.window)
        xdotool("key", "alt+F4")
        recorder.process.wait(timeout=30)
        self.assertEqual(recorder.process.returncode, 0)
        stream = read_stream(self.path("closed.vrl"))
        self.assertTrue(stream.complete)
        self.assertGreaterEqual(len(stream.frames), 3)
        settings = read_settings(recorder.settings_path)
        self.assertEqual(settings["lastfn"], self.path("closed.vrl"))
        self.assertEqual(settings["wnd_r"], "160 120 660 520")


class NoDisplayTest(unittest.TestCase):

    def test_without_an_x_display_the_program_says_that_it_records_x11_screens(self):
        for environment in ({"WAYLAND_DISPLAY": "wayland-0"}, {}, {"DISPLAY": ":999"}):
            with self.subTest(environment=environment):
                clean = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
                clean.update(environment)
                result = subprocess.run([PROGRAM], env=clean, capture_output=True, text=True, timeout=30)
                self.assertEqual(result.returncode, 1)
                self.assertIn("Vistrel records X11 screens", result.stderr)
                self.assertIn("XWayland, which shows only X clients", result.stderr)


if __name__ == "__main__":
    unittest.main()
