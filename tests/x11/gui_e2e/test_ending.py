"""How the window ends when it is told to: a signal ends it whatever dialog
is open, finishing the file of a recording first, and says on standard error
what nobody is left to read in a dialog; a settings file that cannot be
written is reported only when something in it is lost."""

import os
import signal
import stat
import time
import unittest

from gif_decoding import read_gif
from gui_support import (CHOOSER_TITLE, WindowCase, find_windows, read_settings, run, scene_picture, show_on_root,
                         wait_until, window_settings, xdotool)
from stream_decoding import read_stream

NOT_SAVED = "could not save its settings"


def visible_windows(process):
    return run("xdotool", "search", "--onlyvisible", "--pid", process.pid).stdout.split()


class EndingTest(WindowCase):

    def ended(self, recorder):
        """Waits for the program to end; answers its status and its standard error."""
        recorder.process.wait(timeout=30)
        return recorder.process.returncode, recorder.errors()

    def test_a_signal_ends_it_while_the_chooser_asks_whether_to_replace_a_file(self):
        existing = self.path("existing.gif")
        with open(existing, "wb") as f:
            f.write(b"kept")
        for number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=number.name):
                recorder = self.recorder(window_settings(160, 120, 500, 400, lastfn=existing))
                recorder.click("record")
                chooser = wait_until(lambda: (find_windows(CHOOSER_TITLE) or [None])[0], "the save chooser")
                shown = len(visible_windows(recorder.process))
                xdotool("windowactivate", "--sync", chooser)
                xdotool("key", "Return")
                wait_until(lambda: len(visible_windows(recorder.process)) > shown, "the question whether to replace")
                recorder.process.send_signal(number)
                status, errors = self.ended(recorder)
                self.assertEqual(status, 0, errors)
                with open(existing, "rb") as f:
                    self.assertEqual(f.read(), b"kept")

    def test_a_hang_up_during_a_recording_finishes_the_file(self):
        show_on_root(scene_picture(0), self.folder)
        for name in ("hung-up.gif", "hung-up.vrl"):
            with self.subTest(name):
                path = self.path(name)
                recorder = self.recorder(window_settings(160, 120, 500, 400, lastfn=path))
                recorder.start_recording(name)
                began = time.monotonic()
                time.sleep(2.5)
                recorder.process.send_signal(signal.SIGHUP)
                wall_ms = (time.monotonic() - began) * 1000
                status, errors = self.ended(recorder)
                self.assertEqual(status, 0, errors)
                if name.endswith(".gif"):
                    gif = read_gif(path)
                    self.assertTrue(gif.complete)
                    total_ms = 10 * sum(frame.delay_cs for frame in gif.frames)
                else:
                    stream = read_stream(path)
                    self.assertTrue(stream.complete)
                    total_ms = sum(frame.delay for frame in stream.frames)
                # The whole recording, up to the signal, less a frame
                # interval or two at its start.
                self.assertGreater(total_ms, wall_ms - 500)

    def settings_kept_by_a_first_session(self):
        """Settings as the program itself writes them, in a file made
        read-only afterwards; answers the settings and their text."""
        settings = window_settings(160, 120, 500, 400, lastfn=self.path("last.gif"))
        first = self.recorder(settings)
        first.quit()
        saved = read_settings(first.settings_path)
        self.assertIn("title", saved)
        return saved

    def read_only_recorder(self, saved):
        recorder = self.recorder(saved)
        os.chmod(recorder.settings_path, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        return recorder

    def test_a_read_only_settings_file_is_reported_only_when_something_is_lost(self):
        saved = self.settings_kept_by_a_first_session()
        # Closed with nothing changed: the window's close, no word.
        recorder = self.read_only_recorder(saved)
        xdotool("windowactivate", "--sync", recorder.window)
        xdotool("key", "alt+F4")
        status, errors = self.ended(recorder)
        self.assertEqual(status, 0, errors)
        self.assertNotIn(NOT_SAVED, errors)
        # A typed size is lost: a signal ends the program all the same,
        # saying so on standard error instead of waiting for an OK.
        recorder = self.read_only_recorder(saved)
        recorder.click("width")
        xdotool("key", "ctrl+a")
        xdotool("type", "400")
        wait_until(lambda: recorder.capture_rect()[2] == 400, "the new width")
        recorder.process.send_signal(signal.SIGTERM)
        status, errors = self.ended(recorder)
        self.assertEqual(status, 0, errors)
        self.assertIn(NOT_SAVED, errors)
        self.assertEqual(read_settings(recorder.settings_path), saved)


if __name__ == "__main__":
    unittest.main()
