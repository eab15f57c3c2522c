"""Recordings that cannot start, that run out of disk, that are killed and
that stop by themselves: what the user is told, what the title shows and
what is left on disk."""

import os
import re
import subprocess
import time
import unittest

from PIL import Image, ImageChops, ImageStat

from e2e_support import (AUTO_STOP, FRAME_INTERVAL_MS, LOAD_SLACK_MS, PANEL_AUTO_STOP, PANEL_STOP_SECONDS,
                         PANEL_TITLE_FRAME, PANEL_TITLE_SECONDS, PANEL_TITLE_TEXT, RECORD, STOP, STOPPED_TITLE,
                         SAVE_DIALOG_TITLE, RecorderCase, convert, read_settings, screenshot, stream_pixels_to_image,
                         to_16_bits, wait_until, wine_path, window_settings, x_window, xdotool)
from gif_decoding import read_gif
from stream_decoding import StreamFormatError, read_stream

IDOK = 1


def recorder_settings(last_file, **values):
    """Window settings whose last file decides the type the save dialog offers
    first (it gives a typed name that type's extension when it has another)."""
    return window_settings(120, 100, 420, 330, lastfn=wine_path(last_file), **values)


class FailureCase(RecorderCase):

    def mount_tmpfs(self, directory, options):
        """Mounts a tmpfs of its own on directory, or skips the case where
        this machine does not allow it."""
        os.makedirs(directory)
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", directory], capture_output=True,
                                text=True)
        if result.returncode != 0:
            self.skipTest("cannot mount a tmpfs: " + (result.stderr.strip() or "mount failed"))
        # Lazily, in case a Wine process still holds a file there.
        self.addCleanup(subprocess.run, ["umount", "-l", directory], capture_output=True)

    def message(self, recorder):
        """Waits for the "Vistrel" message box and answers what it says."""
        box = wait_until(recorder.message_box, "the message box")
        return box, self.driver.call("statics", box)

    def dismiss(self, recorder, box):
        self.driver.call("post", box, 0x0111, IDOK, 0)
        wait_until(lambda: not recorder.message_box(), "the message box to close")

    def last_file(self, recorder):
        return dict(read_settings(recorder.settings_path)).get("lastfn")


class StartFailureTest(FailureCase):

    def test_a_folder_the_file_cannot_be_created_in_is_reported_and_nothing_starts(self):
        folder = self.path("read-only")
        self.mount_tmpfs(folder, "ro,size=64k")
        for name in ("clip.gif", "clip.vrl"):
            with self.subTest(name=name):
                path = os.path.join(folder, name)
                recorder = self.recorder(recorder_settings(path))
                recorder.record(path)
                box, text = self.message(recorder)
                self.assertIn('"%s"' % wine_path(path), text)
                # The system's reason follows.
                self.assertRegex(text, r'could not open "[^"]*" for writing: \S')
                self.assertEqual(recorder.title(), STOPPED_TITLE)
                self.dismiss(recorder, box)
                self.assertEqual(recorder.title(), STOPPED_TITLE)
                self.assertEqual(recorder.text(RECORD), "Record...")
                self.assertFalse(recorder.state(STOP)["enabled"], "Stop is enabled")
                self.assertEqual(os.listdir(folder), [])
                recorder.quit()

    def test_a_file_another_instance_records_into_is_refused_as_busy_and_stays_whole(self):
        for name in ("shared.gif", "shared.vrl"):
            with self.subTest(name=name):
                path = self.path(name)
                first = self.recorder(recorder_settings(path))
                self.scene(first.capture_rect(), period_ms=300)
                first.start_recording(path)
                second = self.recorder(recorder_settings(path))
                second.record(path)
                box, text = self.message(second)
                self.assertRegex(text, r'could not open "%s" for writing: another program is using it \(\S' %
                                 re.escape(wine_path(path)))
                self.dismiss(second, box)
                self.assertEqual(second.title(), STOPPED_TITLE)
                second.quit()
                first.wait_recorded(first.recorded_seconds() + 1)
                first.stop()
                first.quit()
                self.assert_several_frames(path)

    def test_a_name_of_another_type_is_reported_and_nothing_is_written(self):
        for name in ("notes.txt", "clip.gif.txt"):
            with self.subTest(name=name):
                recorder = self.recorder(recorder_settings(self.path("last.gif")))
                path = self.path(name)
                recorder.record(path)
                chosen = wait_until(lambda: self.last_file(recorder) != wine_path(self.path("last.gif")) and
                                    self.last_file(recorder), "the chosen name in the settings file")
                if chosen != wine_path(path):
                    # Wine's save dialog gives a name the extension of the
                    # type it offers when the name has another, so the
                    # recorder never sees this one: the recording goes to
                    # the longer name, and the typed name stays unwritten.
                    self.assertEqual(chosen, wine_path(path) + ".gif")
                    recorder.wait_title(lambda t: t.startswith(name + ".gif - Vistrel"), "the recording to begin")
                    recorder.wait_first_frame()
                    recorder.stop()
                    self.assertFalse(os.path.exists(path))
                    recorder.quit()
                    self.skipTest("the save dialog turned %s into %s.gif" % (name, name))
                box, text = self.message(recorder)
                self.assertIn('"%s"' % wine_path(path), text)
                self.assertIn("neither in .gif nor in .vrl", text)
                self.assertEqual(recorder.title(), STOPPED_TITLE)
                self.dismiss(recorder, box)
                self.assertEqual(recorder.title(), STOPPED_TITLE)
                self.assertFalse(os.path.exists(path))
                recorder.quit()


class LongPathTest(FailureCase):

    def refusal(self, dialog, length):
        """Waits for the dialog's message that a path of length characters
        is too long, dismisses it and answers its text."""
        box = wait_until(lambda: self.driver.window("owned", dialog, SAVE_DIALOG_TITLE), "the too-long message")
        text = self.driver.call("statics", box)
        self.driver.call("post", box, 0x0111, IDOK, 0)
        wait_until(lambda: self.driver.call("exists", box) == "0", "the message to close")
        return text

    def test_a_path_the_dialog_cannot_hold_is_refused_every_time_and_a_shorter_one_records(self):
        recorder = self.recorder(recorder_settings(self.path("last.gif")))
        recorder.click(RECORD)
        dialog = wait_until(lambda: self.driver.window("find", SAVE_DIALOG_TITLE), "the save dialog")
        folder = wine_path(self.folder) + "\\"

        def path_of(length):
            return folder + "f" * (length - len(folder) - 4) + ".gif"

        # Set in the name box, then OK.
        for length in (260, 264, 300, 1000):
            with self.subTest(length=length):
                self.driver.call("setname", dialog, path_of(length))
                self.driver.call("post", dialog, 0x0111, IDOK, 0)
                text = self.refusal(dialog, length)
                self.assertIn("it has %d characters" % length, text)
                self.assertIn("at most 259", text)
                self.assertIsNone(recorder.process.poll())
        # Typed: a name alone, in the folder the dialog shows, then Enter.
        self.driver.call("setname", dialog, "")
        window = x_window(SAVE_DIALOG_TITLE)
        xdotool("windowfocus", "--sync", window)
        name = "g" * (300 - len(folder) - 4) + ".gif"
        xdotool("type", "--delay", "1", name)
        wait_until(lambda: self.driver.call("name", dialog) == name, "the typed name")
        xdotool("key", "Return")
        self.assertIn("it has 300 characters", self.refusal(dialog, 300))
        self.assertIsNone(recorder.process.poll())
        # The longest path the dialog takes records.
        path = path_of(259)
        self.driver.call("save", dialog, path)
        unix_path = os.path.join(self.folder, path[len(folder):])
        recorder.wait_title(lambda t: t.endswith(" - Vistrel [recording]"), "the recording to begin")
        recorder.wait_first_frame()
        recorder.stop()
        self.assertTrue(read_gif(unix_path).complete)
        recorder.quit()


class RunningFailureTest(FailureCase):

    def record_until_full(self, name, free_bytes, noise_size=0):
        """Records the ever-changing scene (with a square of noise of that
        size) into name on a disk with free_bytes left and waits until the
        recording stops by itself, which must come soon after the disk
        filled (when the file last grew); answers the file's path, the
        capture rectangle and what the message box said."""
        folder = self.path("small-disk")
        self.mount_tmpfs(folder, "size=2m")
        filler = os.path.join(folder, "filler")
        with open(filler, "wb") as f:
            f.write(b"\0" * (os.statvfs(folder).f_bavail * os.statvfs(folder).f_frsize - free_bytes))
        path = os.path.join(folder, name)
        recorder = self.recorder(recorder_settings(path, maxfps=50))
        capture = recorder.capture_rect()
        self.scene(capture, period_ms=40).noise(noise_size)
        recorder.start_recording(path)
        size, grown_at = -1, time.monotonic()
        deadline = grown_at + 120
        while recorder.title() != STOPPED_TITLE:
            now = time.monotonic()
            self.assertLess(now, deadline, "the recording did not stop by itself")
            if os.path.getsize(path) != size:
                size, grown_at = os.path.getsize(path), now
            time.sleep(0.02)
        # A tick every 30 ms looks at the writes: the stop comes with the
        # next one after the failure, however loaded the machine.
        lag = time.monotonic() - grown_at
        self.assertLess(lag, 3.0, "the full disk was noticed %.1f s late" % lag)
        box, text = self.message(recorder)
        self.dismiss(recorder, box)
        self.assertLessEqual(os.path.getsize(path), free_bytes)
        return path, capture, text

    def test_a_full_disk_stops_a_stream_recording_and_the_file_reads_to_its_last_whole_group(self):
        # Each group goes to the disk as it is written, so the disk fills
        # long before the writer's first 512 KiB buffer would have; the noise
        # makes groups of some tens of KiB.
        path, capture, text = self.record_until_full("full.vrl", 256 * 1024, noise_size=32)
        width, height = capture[2] - capture[0], capture[3] - capture[1]
        self.assertIn('stopped recording into "%s"' % wine_path(path), text)
        self.assertIn("the disk is full", text)

        # The message's figures are the file's own.
        stream = read_stream(path)
        self.assertGreaterEqual(len(stream.group_sizes), 1, "not one group reached the disk")
        self.assertEqual(stream.group_sizes, [20] * len(stream.group_sizes))
        figures = re.search(r"holds (\d+) bytes? on disk and can be read up to its last complete group: (\d+) groups? "
                            r"of (\d+) frames? \((\d+\.\d) s\), its first (\d+) bytes?\.", text)
        self.assertTrue(figures, text)
        on_disk, groups, frames, seconds, readable = figures.groups()
        self.assertEqual(int(on_disk), os.path.getsize(path), text)
        self.assertEqual((int(groups), int(frames), int(readable)),
                         (len(stream.group_sizes), len(stream.frames), stream.groups_end), text)
        self.assertAlmostEqual(float(seconds), sum(frame.delay for frame in stream.frames) / 1000, delta=0.051)

        result = convert("--info", wine_path(path))
        info = dict(re.findall(r"^(\w+): (.*?)\r?$", result.stdout, re.MULTILINE))
        self.assertEqual(int(info["groups"]), len(stream.group_sizes), result.stdout)
        self.assertEqual(int(info["frames"]), len(stream.frames))
        self.assertEqual((result.returncode, info["damage"] == "none"), (0, True) if stream.complete else (1, False),
                         result.stdout)

        gif_path = self.path("full.gif")
        result = convert(wine_path(path), wine_path(gif_path))
        if not stream.complete:
            self.assertEqual(result.returncode, 1)
            self.assertIn("%d whole frames written" % len(stream.frames), result.stderr)
        # Every frame up to the cut went into the GIF; the noise costs it
        # exact colours, so its last picture is only close to the stream's.
        gif = read_gif(gif_path)
        stream_ms = sum(frame.delay for frame in stream.frames)
        gif_ms = sum(frame.delay_cs * 10 for frame in gif.frames)
        self.assertAlmostEqual(gif_ms, stream_ms, delta=10 * len(gif.frames) + 2 * FRAME_INTERVAL_MS)
        last = stream_pixels_to_image(stream.frames[-1].pixels, width, height)
        difference = ImageStat.Stat(ImageChops.difference(gif.frames[-1].canvas, last)).mean
        self.assertLess(max(difference), 8, difference)

    def test_a_full_disk_stops_a_gif_recording_and_the_frames_before_it_are_whole(self):
        path, capture, text = self.record_until_full("full.gif", 24 * 1024)
        self.assertIn('stopped recording into "%s"' % wine_path(path), text)
        self.assertIn("disk may be full", text)
        self.assertIn("incomplete", text)
        gif = read_gif(path, partial=True)
        self.assertEqual((gif.width, gif.height), (capture[2] - capture[0], capture[3] - capture[1]))
        self.assertGreaterEqual(len(gif.frames), 2, "hardly a frame reached the disk")
        self.assertFalse(gif.complete, "the GIF has a trailer on a full disk")


class CountdownStopTest(FailureCase):

    def stop_during_countdown(self, recorder, path, panel=None):
        recorder.record(path, panel)
        name = os.path.basename(path)
        recorder.wait_title(lambda t: t.startswith("PREROLL: ") and t.endswith(name + " - Vistrel"),
                            "the countdown")
        recorder.click(STOP)
        recorder.wait_title(lambda t: t == STOPPED_TITLE, "the recording to stop")

    def test_a_stop_during_the_countdown_removes_the_file_and_says_nothing_was_recorded(self):
        for name in ("early.gif", "early.vrl"):
            with self.subTest(name=name):
                path = self.path(name)
                recorder = self.recorder(recorder_settings(path))
                self.stop_during_countdown(recorder, path)
                box, text = self.message(recorder)
                self.assertIn('Nothing was recorded into "%s"' % wine_path(path), text)
                self.assertIn("removed", text)
                self.dismiss(recorder, box)
                self.assertFalse(os.path.exists(path), "the file is still there")
                recorder.quit()

    def test_a_title_frame_is_a_frame_and_its_file_stays_readable(self):
        panel = {PANEL_TITLE_FRAME: True, PANEL_TITLE_SECONDS: "1.5", PANEL_TITLE_TEXT: "Hello"}
        for name in ("title.gif", "title.vrl"):
            with self.subTest(name=name):
                path = self.path(name)
                recorder = self.recorder(recorder_settings(path))
                self.stop_during_countdown(recorder, path, panel)
                self.assertFalse(recorder.message_box(), "a message came with the stop")
                if name.endswith(".gif"):
                    with Image.open(path) as image:
                        self.assertEqual((image.format, getattr(image, "n_frames", 1)), ("GIF", 1))
                        self.assertEqual(image.info.get("duration"), 1500)
                    gif = read_gif(path)
                    self.assertTrue(gif.complete)
                    self.assertEqual([frame.delay_cs for frame in gif.frames], [150])
                else:
                    stream = read_stream(path)
                    self.assertTrue(stream.complete)
                    self.assertEqual([frame.delay for frame in stream.frames], [0, 0, 1500])
                    result = convert("--info", wine_path(path))
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                recorder.quit()


class KilledRecordingTest(FailureCase):

    def test_a_stream_recording_killed_keeps_every_group_written_before(self):
        # An unchanging screen makes groups of a kilobyte or two, which used
        # to wait for minutes in the writer's buffer, so that a kill lost them.
        path = self.path("killed.vrl")
        recorder = self.recorder(recorder_settings(path, maxfps=50))
        capture = recorder.capture_rect()
        self.scene(capture)
        recorder.start_recording(path)

        def groups_on_disk():
            try:
                return len(read_stream(path).group_sizes)
            except StreamFormatError:  # a write still on its way
                return 0

        wait_until(lambda: groups_on_disk() >= 3, "three groups on disk")
        still = to_16_bits(screenshot(capture))
        recorder.kill()  # kill -9, with the recording running
        self.assertFalse(self.driver.window("find", os.path.basename(path) + " - Vistrel [recording]"))

        stream = read_stream(path)
        self.assertGreaterEqual(len(stream.group_sizes), 3)
        self.assertEqual(stream.group_sizes, [20] * len(stream.group_sizes))
        # What the file holds beyond its last complete group is at most the
        # start of the next one.
        self.assertLess(os.path.getsize(path) - stream.groups_end, 36 + 4 * 20 + 4096)
        for index, frame in enumerate(stream.frames):
            self.assertTrue(frame.pixels == still, "frame %d is not the screen" % index)
            self.assertGreater(frame.delay, 0)


class AutoStopTest(FailureCase):

    def test_the_recording_stops_by_itself_once_the_set_time_is_recorded(self):
        # One through the options panel, one through the settings file.
        cases = (("auto.vrl", 2000, {PANEL_AUTO_STOP: True, PANEL_STOP_SECONDS: "2"}, {}),
                 ("auto.gif", 1500, None, {"prefs": AUTO_STOP, "stopafter": 1500}))
        for name, stop_ms, panel, settings in cases:
            with self.subTest(name=name):
                path = self.path(name)
                recorder = self.recorder(recorder_settings(path, **settings))
                self.scene(recorder.capture_rect(), period_ms=300)
                recorder.start_recording(path, panel)
                began = time.monotonic()
                recorder.wait_title(lambda t: t == STOPPED_TITLE, "the recording to stop by itself")
                wall_ms = (time.monotonic() - began) * 1000
                self.assertGreaterEqual(wall_ms, stop_ms - 200)
                self.assertFalse(recorder.message_box(), "a message came with the stop")
                if name.endswith(".vrl"):
                    # The stop comes on the first frame past the time.
                    total_ms = sum(frame.delay for frame in read_stream(path).frames)
                    self.assertGreater(total_ms, stop_ms)
                    self.assertLessEqual(total_ms, stop_ms + FRAME_INTERVAL_MS + LOAD_SLACK_MS)
                else:
                    # A GIF does not count the time before its first frame.
                    total_ms = sum(frame.delay_cs * 10 for frame in read_gif(path).frames)
                    self.assertAlmostEqual(total_ms, stop_ms, delta=FRAME_INTERVAL_MS + LOAD_SLACK_MS)
                recorder.quit()


if __name__ == "__main__":
    unittest.main()
