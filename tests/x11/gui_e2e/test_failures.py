"""Files that cannot be written: a full file system while recording and a
read-only folder at the start. The window says so in a message, stops, and
the file holds what was recorded until then."""

import os
import subprocess
import threading
import unittest

from gif_decoding import read_gif
from gui_support import (MESSAGE_TITLE, SCREEN_HEIGHT, SCREEN_WIDTH, STOPPED_TITLE, WindowCase, active_window,
                         find_windows, scene_picture, show_on_root, wait_until, window_settings, xdotool)
from PIL import Image
from stream_decoding import read_stream

class FailureTest(WindowCase):

    def mount_tmpfs(self, name, size, read_only=False):
        """A tmpfs of size bytes at a new folder; skips without the right to mount."""
        folder = self.path(name)
        os.makedirs(folder)
        options = "size=%d" % size
        if subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", folder], capture_output=True).returncode:
            self.skipTest("cannot mount a tmpfs here")
        self.addCleanup(subprocess.run, ["umount", "-l", folder], capture_output=True)
        if read_only:
            subprocess.run(["mount", "-o", "remount,ro", folder], check=True, capture_output=True)
        return folder

    def noise_on_root(self, stop):
        """Puts new noise on the root window until stop is set, so that
        nothing of the recording compresses."""
        while not stop.is_set():
            noise = os.urandom(SCREEN_WIDTH * SCREEN_HEIGHT * 3)
            show_on_root(Image.frombytes("RGB", (SCREEN_WIDTH, SCREEN_HEIGHT), noise), self.folder)

    def dismiss_message(self, recorder):
        box = wait_until(recorder.message_box, "the message")
        xdotool("windowactivate", "--sync", box)
        wait_until(lambda: active_window() == box, "the message to have the focus")
        xdotool("key", "Return")
        wait_until(lambda: not find_windows(MESSAGE_TITLE), "the message to close")

    def test_a_full_file_system_stops_the_recording_with_a_message_and_leaves_the_file_readable(self):
        folder = self.mount_tmpfs("full", 3 * 1024 * 1024)
        for name in ("full.vrl", "full.gif"):
            with self.subTest(name=name):
                path = os.path.join(folder, name)
                stop = threading.Event()
                noise = threading.Thread(target=self.noise_on_root, args=(stop,))
                noise.start()
                try:
                    recorder = self.recorder(window_settings(100, 80, 500, 400, lastfn=path, maxfps=30))
                    recorder.start_recording(name)
                    self.dismiss_message(recorder)
                finally:
                    stop.set()
                    noise.join()
                recorder.wait_title(lambda t: t == STOPPED_TITLE, "the recording to stop")
                self.assertIn("Vistrel stopped recording into \"%s\"" % path, recorder.errors())
                if name.endswith(".vrl"):
                    self.assertIn("can be read up to its last complete group", recorder.errors())
                    stream = read_stream(path)
                    self.assertGreaterEqual(len(stream.frames), 1)
                else:
                    gif = read_gif(path, partial=True)
                    self.assertGreaterEqual(len(gif.frames), 1)
                recorder.quit()
                os.remove(path)

    def test_a_read_only_folder_is_refused_with_a_message_and_nothing_starts(self):
        folder = self.mount_tmpfs("read-only", 1024 * 1024, read_only=True)
        show_on_root(scene_picture(6), self.folder)
        for name in ("refused.gif", "refused.vrl"):
            with self.subTest(name=name):
                path = os.path.join(folder, name)
                recorder = self.recorder(window_settings(100, 80, 500, 400, lastfn=path))
                recorder.press_record_and_choose()
                self.dismiss_message(recorder)
                self.assertEqual(recorder.title(), STOPPED_TITLE)
                self.assertIn("Vistrel could not open \"%s\" for writing: Read-only file system" % path,
                              recorder.errors())
                self.assertFalse(os.path.exists(path))
                recorder.quit()

    def test_a_path_longer_than_the_settings_keep_is_refused_before_anything_is_written(self):
        folder = self.folder
        while len(folder) < 2100:
            folder = os.path.join(folder, "d" * 200)
        os.makedirs(folder)
        path = os.path.join(folder, "long.gif")
        recorder = self.recorder(window_settings(100, 80, 500, 400, lastfn=path))
        recorder.press_record_and_choose()
        self.dismiss_message(recorder)
        self.assertEqual(recorder.title(), STOPPED_TITLE)
        self.assertIn("the path is longer than 2047 bytes", recorder.errors())
        # Nothing was made, neither at the path nor at a shorter one.
        self.assertEqual([name for _, _, names in os.walk(self.folder) for name in names if ".gif" in name], [])


if __name__ == "__main__":
    unittest.main()
