"""Pausing from the window and with Control+Alt+P while another client has
the focus, inserting text frames in the pause, and the automatic stop."""

import time
import unittest

from gif_decoding import read_gif
from gui_support import (AUTO_STOP, FRAME_INTERVAL_MS, INSERT_TITLE, LOAD_SLACK_MS, PAUSE_HOTKEY, STOPPED_TITLE,
                         TITLE_FRAME, WindowCase, active_window, find_windows, read_settings, scene_picture,
                         show_on_root, wait_until, window_settings, xdotool)

class PauseTest(WindowCase):

    def test_control_alt_p_pauses_and_resumes_while_another_client_has_the_focus(self):
        show_on_root(scene_picture(3), self.folder)
        other = self.xterm("60x10+700+500")
        recorder = self.recorder(window_settings(100, 80, 500, 400, lastfn=self.path("hotkey.gif"),
                                                 prefs=PAUSE_HOTKEY))
        recorder.start_recording("hotkey.gif")
        xdotool("windowactivate", "--sync", other)
        wait_until(lambda: active_window() == other, "the xterm to have the focus")
        xdotool("key", "ctrl+alt+p")
        recorder.wait_title(lambda t: t == "hotkey.gif - Vistrel [paused]", "the pause")
        self.assertEqual(active_window(), other)
        xdotool("key", "ctrl+alt+p")
        recorder.wait_title(lambda t: t.startswith("PREROLL: "), "the countdown after the pause")
        recorder.wait_title(lambda t: t == "hotkey.gif - Vistrel [recording]", "the recording to go on")
        recorder.stop()
        # Stopped, the key is free again: another grab of it would succeed,
        # and pressing it changes nothing.
        xdotool("key", "ctrl+alt+p")
        self.assertEqual(recorder.title(), STOPPED_TITLE)

    def test_a_pause_key_held_by_another_program_is_reported_and_the_recording_goes_on(self):
        first = self.recorder(window_settings(40, 40, 400, 300, lastfn=self.path("first.gif"), prefs=PAUSE_HOTKEY))
        first.start_recording("first.gif")
        second = self.recorder(window_settings(600, 300, 400, 300, lastfn=self.path("second.gif"),
                                                prefs=PAUSE_HOTKEY))
        second.start_recording("second.gif")
        self.assertIn("Control+Alt+P is held by another program", second.errors())
        self.assertNotIn("held by another program", first.errors())
        # The key still reaches the program that holds it.
        xdotool("key", "ctrl+alt+p")
        first.wait_title(lambda t: t == "first.gif - Vistrel [paused]", "the first recorder's pause")
        self.assertEqual(second.title(), "second.gif - Vistrel [recording]")
        second.stop()
        first.stop()

    def test_inserted_text_frames_show_the_paused_picture_darkened_for_their_duration(self):
        show_on_root(scene_picture(4), self.folder)
        recorder = self.recorder(window_settings(100, 80, 500, 400, lastfn=self.path("insert.gif")))
        recorder.start_recording("insert.gif")
        time.sleep(0.6)
        recorder.click("record")
        recorder.wait_title(lambda t: t == "insert.gif - Vistrel [paused]", "the pause")
        wait_until(lambda: recorder.shown("insert"), "the Insert button")
        recorder.click("insert")
        dialog = wait_until(lambda: (find_windows(INSERT_TITLE) or [None])[0], "the insert dialog")
        xdotool("windowactivate", "--sync", dialog)
        wait_until(lambda: active_window() == dialog, "the dialog to have the focus")
        # The text box has the focus; Enter in the duration box (after Tab)
        # inserts, twice.
        xdotool("type", "Hi")
        xdotool("key", "Tab", "Return")
        xdotool("type", "Yo")
        xdotool("key", "Tab", "Return")
        xdotool("key", "Escape")
        wait_until(lambda: not find_windows(INSERT_TITLE), "the dialog to close")
        recorder.stop()

        gif = read_gif(self.path("insert.gif"))
        width, height = gif.width, gif.height
        captured, first_text, second_text = gif.frames[-3:]
        # Each text frame is whole, shown for the dialog's 1.8 s.
        for frame in (first_text, second_text):
            self.assertEqual((frame.left, frame.top, frame.width, frame.height), (0, 0, width, height))
        self.assertEqual(first_text.delay_cs, 180)
        self.assertEqual(second_text.delay_cs, 180)
        # The paused picture darkened by half, with white text in the middle.
        x, y = 5, 5
        for before, after in zip(captured.canvas.getpixel((x, y)), first_text.canvas.getpixel((x, y))):
            self.assertAlmostEqual(after, before * 0.5, delta=12)
        middle = first_text.canvas.crop((0, height // 2 - 24, width, height // 2 + 24))
        self.assertIn((255, 255, 255), {colour for _, colour in middle.getcolors(1 << 16)})
        self.assertNotEqual(first_text.canvas.tobytes(), second_text.canvas.tobytes())

    def record_until_the_automatic_stop(self, name, **settings):
        """Records the scene into name with the settings given until the
        recording stops by itself; answers the recorder and the GIF."""
        show_on_root(scene_picture(5), self.folder)
        recorder = self.recorder(window_settings(100, 80, 500, 400, lastfn=self.path(name), **settings))
        recorder.start_recording(name)
        recorder.wait_title(lambda t: t == STOPPED_TITLE, "the automatic stop")
        return recorder, read_gif(self.path(name))

    def assert_lasts(self, gif, least_ms, most_ms):
        total_ms = sum(frame.delay_cs * 10 for frame in gif.frames)
        self.assertGreaterEqual(total_ms, least_ms)
        self.assertLessEqual(total_ms, most_ms)

    def test_the_automatic_stop_ends_the_recording_after_its_time(self):
        _, gif = self.record_until_the_automatic_stop("auto.gif", prefs=AUTO_STOP, stopafter=1500)
        # The first frame's own interval is not in the GIF; the stop comes on
        # the first frame past 1.5 s.
        self.assert_lasts(gif, 1500 - FRAME_INTERVAL_MS - 10, 1500 + FRAME_INTERVAL_MS + LOAD_SLACK_MS)

    def test_stored_numbers_out_of_range_record_as_their_ranges_hold_them(self):
        # A title of 99999999999 ms would be 14 days; a stop time of -1 ms
        # would stop at the first frame; -5 frames a second would wrap.
        recorder, gif = self.record_until_the_automatic_stop(
            "held.gif", prefs=TITLE_FRAME | AUTO_STOP, titlems=99999999999, stopafter=-1, maxfps=-5,
            gifloopcnt=99999999999, title="Held")
        # The title lasts the hour its range allows, then a second or two
        # are recorded at one frame a second.
        self.assert_lasts(gif, 3600 * 1000 + 1000, 3600 * 1000 + 2000 + 1000 + LOAD_SLACK_MS)
        self.assertEqual(gif.repeat_value, 65534)
        recorder.quit()
        saved = read_settings(recorder.settings_path)
        self.assertEqual((saved["titlems"], saved["stopafter"], saved["maxfps"], saved["gifloopcnt"]),
                         ("3600000", "1000", "1", "65535"))

    def test_a_negative_stop_time_and_title_record_a_second_without_a_title(self):
        _, gif = self.record_until_the_automatic_stop("negative.gif", prefs=TITLE_FRAME | AUTO_STOP, titlems=-5000,
                                                      stopafter=-1)
        # No title frame (0 ms), and the stop comes on the first frame past
        # a second, not at the first frame.
        self.assert_lasts(gif, 1000 - FRAME_INTERVAL_MS - 10, 1000 + FRAME_INTERVAL_MS + LOAD_SLACK_MS)

if __name__ == "__main__":
    unittest.main()
