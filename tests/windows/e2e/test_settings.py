"""The settings file: which one is used, and when and in which order the
program writes it."""

import glob
import os
import shutil
import subprocess
import tempfile
import unittest

from e2e_support import (AUTO_STOP, FRAME_INTERVAL_MS, LOAD_SLACK_MS, MAX_FPS, PANEL_EXACT_COLOURS, PANEL_PROBLEM,
                         PANEL_REPEAT_COUNT, PANEL_STOP_SECONDS, PANEL_TITLE_SECONDS, RECORD, SAVE_DIALOG_TITLE,
                         STOPPED_TITLE, TIMEOUT, TITLE_FRAME, Recorder, RecorderCase, read_settings, read_text,
                         wait_until, window_settings, wine_path)
from gif_decoding import read_gif

SAVED_AT_EXIT = ["wnd_r", "maxfps", "prefs", "titlems", "gifloopcnt", "stopafter", "title"]


def per_user_settings_path():
    """vistrel.ini in the prefix user's application-data folder."""
    prefix = os.environ["WINEPREFIX"]
    folders = [f for f in glob.glob(os.path.join(prefix, "drive_c", "users", "*", "AppData", "Roaming"))
               if os.sep + "Public" + os.sep not in f]
    if len(folders) != 1:
        raise AssertionError("cannot tell the prefix user's AppData folder among %s" % folders)
    return os.path.join(folders[0], "vistrel.ini")


class SettingsFileTest(RecorderCase):

    def keep_per_user_settings(self):
        """Moves a per-user settings file out of the way for the case and
        puts it back afterwards."""
        path = per_user_settings_path()
        kept = path + ".kept-by-e2e"
        if os.path.exists(path):
            shutil.move(path, kept)
        self.addCleanup(lambda: shutil.move(kept, path) if os.path.exists(kept) else
                        (os.path.exists(path) and os.remove(path)))
        return path

    def test_lastfn_is_written_at_once_and_the_rest_at_exit_in_their_order(self):
        # An empty file beside the program is the settings file, and every
        # key written to it is appended, so the file shows the write order.
        folder = os.path.join(self.folder, "program")
        os.mkdir(folder)
        open(os.path.join(folder, "vistrel.ini"), "w").close()
        recorder = self.recorder(None, folder=folder)
        output = self.path("first.gif")
        recorder.start_recording(output)
        self.assertEqual(read_settings(recorder.settings_path), [("lastfn", "Z:" + output.replace("/", "\\"))])
        recorder.wait_first_frame()
        recorder.stop()
        self.driver.call("move", recorder.window, 70, 80, 400, 300)
        wait_until(lambda: recorder.window_rect() == (70, 80, 470, 380), "the window at its new place")
        self.driver.call("settext", recorder.window, MAX_FPS, "12")
        recorder.quit()
        entries = read_settings(recorder.settings_path)
        self.assertEqual([key for key, _ in entries], ["lastfn"] + SAVED_AT_EXIT)
        values = dict(entries)
        self.assertEqual(values["wnd_r"], "70 80 470 380")
        self.assertEqual(values["maxfps"], "12")

    def test_a_settings_file_beside_the_program_wins_over_the_per_user_one(self):
        per_user = self.keep_per_user_settings()
        with open(per_user, "w") as f:
            f.write("[vistrel]\r\nmaxfps=3\r\n")
        recorder = self.recorder(window_settings(60, 60, 400, 300, maxfps=17))
        self.assertEqual(recorder.text(MAX_FPS), "17")
        recorder.quit()
        self.assertEqual(read_settings(per_user), [("maxfps", "3")])

    def test_without_a_file_beside_the_program_the_first_save_creates_the_per_user_file(self):
        per_user = self.keep_per_user_settings()
        folder = os.path.join(self.folder, "program")
        os.mkdir(folder)
        recorder = self.recorder(None, folder=folder)
        self.assertEqual(recorder.text(MAX_FPS), "8")
        recorder.quit()
        self.assertEqual(os.listdir(folder), ["vistrel.exe"])
        self.assertEqual([key for key, _ in read_settings(per_user)], SAVED_AT_EXIT)

    def test_settings_that_cannot_be_saved_at_exit_are_reported_once(self):
        # Wine run by root writes read-only files, but not immutable ones.
        recorder = Recorder(self.driver, tempfile.mkdtemp(dir=self.folder), window_settings(60, 60, 400, 300))
        self.addCleanup(self._end_recorder, recorder)
        if subprocess.run(["chattr", "+i", recorder.settings_path], capture_output=True).returncode != 0:
            self.skipTest("this file system cannot make files immutable")
        self.addCleanup(subprocess.run, ["chattr", "-i", recorder.settings_path])
        before = read_text(recorder.settings_path)
        recorder.start()
        self.driver.call("settext", recorder.window, MAX_FPS, "12")
        self.driver.call("close", recorder.window)
        box = wait_until(lambda: self.driver.window("find", "Vistrel"), "the message box")
        text = self.driver.call("statics", box)
        self.assertIn("could not save its settings to", text)
        self.assertIn("vistrel.ini", text)
        self.driver.call("post", box, 0x0111, 1, 0)
        recorder.process.wait(timeout=TIMEOUT)
        self.assertEqual(read_text(recorder.settings_path), before)

    def test_an_unchanged_settings_file_that_cannot_be_written_is_not_reported(self):
        recorder = Recorder(self.driver, tempfile.mkdtemp(dir=self.folder), window_settings(60, 60, 400, 300))
        self.addCleanup(self._end_recorder, recorder)
        # A first close stores every key; the file then holds what a second
        # close would write.
        recorder.start()
        recorder.quit()
        if subprocess.run(["chattr", "+i", recorder.settings_path], capture_output=True).returncode != 0:
            self.skipTest("this file system cannot make files immutable")
        self.addCleanup(subprocess.run, ["chattr", "-i", recorder.settings_path])
        before = read_text(recorder.settings_path)
        recorder.start()
        recorder.quit()
        self.assertEqual(read_text(recorder.settings_path), before)

    def test_stored_numbers_out_of_range_show_and_record_as_their_ranges_hold_them(self):
        # A title of 99999999999 ms would be 14 days; a stop time of -1 ms
        # would stop at the first frame; -5 frames a second would show as
        # 4294967291 or record at 1 fps unseen.
        recorder = self.recorder(window_settings(60, 60, 400, 300, maxfps=-5, gifloopcnt=-5, titlems=99999999999,
                                                 stopafter=-1, prefs=TITLE_FRAME | AUTO_STOP, title="Held"))
        self.assertEqual(recorder.text(MAX_FPS), "1")
        recorder.click(RECORD)
        dialog = wait_until(lambda: self.driver.window("find", SAVE_DIALOG_TITLE), "the save dialog")
        wait_until(lambda: self.driver.window("control", dialog, PANEL_REPEAT_COUNT) and
                   self.driver.text(dialog, PANEL_REPEAT_COUNT), "the panel to be filled")
        shown = [self.driver.text(dialog, control)
                 for control in (PANEL_TITLE_SECONDS, PANEL_STOP_SECONDS, PANEL_REPEAT_COUNT, PANEL_PROBLEM)]
        self.assertEqual(shown, ["3600.0", "1.0", "0", ""])
        self.assertEqual(self.driver.state(dialog, PANEL_EXACT_COLOURS),
                         {"visible": True, "enabled": True, "checked": False})
        # A typed count beyond the GIF's 16 bits is refused with a word and
        # leaves the stored one.
        self.driver.call("settext", dialog, PANEL_REPEAT_COUNT, "70000")
        self.assertEqual(self.driver.text(dialog, PANEL_PROBLEM),
                         'The repeat count takes a whole number from 0 to 65535 (0: endless), not "70000".')
        path = self.path("held.gif")
        self.driver.call("save", dialog, wine_path(path))
        recorder.wait_title(lambda t: t.endswith(" - Vistrel [recording]"), "the recording to begin")
        recorder.wait_title(lambda t: t == STOPPED_TITLE, "the automatic stop")
        gif = read_gif(path)
        # The title lasts the hour its range allows, then a second or two
        # are recorded at one frame a second.
        total_ms = sum(frame.delay_cs * 10 for frame in gif.frames)
        self.assertGreaterEqual(total_ms, 3600 * 1000 + 1000)
        self.assertLessEqual(total_ms, 3600 * 1000 + 2000 + FRAME_INTERVAL_MS + LOAD_SLACK_MS)
        self.assertEqual(gif.repeat_value, 0)
        recorder.quit()
        values = dict(read_settings(recorder.settings_path))
        self.assertEqual([values[key] for key in ("maxfps", "titlems", "stopafter", "gifloopcnt")],
                         ["1", "3600000", "1000", "0"])


if __name__ == "__main__":
    unittest.main()
