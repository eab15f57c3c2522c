"""How a command-line recording ends: Control+C on its terminal (which
also shows the progress line), SIGTERM and SIGHUP each finish the file; a
.vrl or GIF killed outright stays readable to about a second before the
kill; stopped before its first frame, it leaves no file."""

import os
import pty
import re
import select
import signal
import subprocess
import time
import unittest

from gif_decoding import GifFormatError, read_gif
from stream_decoding import StreamFormatError, groups_end_as_written, read_stream
from recorded_frames import assert_sigusr1_pauses_and_resumes, make_controlling_terminal
from x11_e2e_support import SessionCase, area_argument, differing_box, file_size, screenshot, wait_until

AREA = (60, 60, 256, 192)
GIF_HEADER_BYTES = 800  # header, screen descriptor, repeat block and a little


class StoppingTest(SessionCase):
    def changing_scene(self):
        scene = self.scene(AREA)
        scene.show_number(0)
        return scene

    def test_control_c_on_the_terminal_finishes_the_file_after_showing_progress(self):
        scene = self.changing_scene()
        path = self.path("interrupted.gif")
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        recording = self.recording(["--area", area_argument(AREA), "--fps", "20", path], stdin=slave, stdout=slave,
                                   stderr=slave, preexec_fn=make_controlling_terminal)
        os.close(slave)
        shown = b""

        def progress():
            nonlocal shown
            while select.select([master], [], [], 0)[0]:
                try:
                    shown += os.read(master, 4096)
                except OSError:
                    break
            return b"frames" in shown

        number = 1
        while file_size(path) < GIF_HEADER_BYTES or not progress():
            scene.show_number(number)
            number += 1
            self.assertLess(number, 500, "no frames reached the file")
            time.sleep(0.05)
        os.write(master, b"\x03")
        status, _, _ = recording.wait()
        self.assertEqual(status, 0)
        # What the terminal showed: one line rewritten in place.
        text = shown.decode(errors="replace")
        self.assertIn("\r", text)
        self.assertRegex(text, r"recorded \d+:\d\d\.\d  \d+ frames  ([\d.]+ [KMG]B|\d+ bytes) written  [\d.]+ fps")
        gif = read_gif(path)
        self.assertTrue(gif.complete)
        self.assertIsNone(differing_box(gif.frames[-1].canvas, screenshot(AREA)))

    def test_sigterm_and_sighup_finish_the_file(self):
        scene = self.changing_scene()
        for number, (name, signal_number) in enumerate((("terminated.gif", signal.SIGTERM),
                                                         ("hung-up.vrl", signal.SIGHUP))):
            with self.subTest(name):
                path = self.path(name)
                recording = self.recording(["--area", area_argument(AREA), "--fps", "30", "--quiet", path])
                # A second and a half of changes: a GIF writes them as they
                # come, a .vrl gets its first group of 20 frames.
                picture = number * 100
                started = time.monotonic()
                while time.monotonic() < started + 1.5 or file_size(path) == 0 and name.endswith(".gif"):
                    picture += 1
                    scene.show_number(picture)
                    time.sleep(0.03)
                    self.assertIsNone(recording.process.poll())
                recording.signal(signal_number)
                status, out, err = recording.wait()
                self.assertEqual((status, err), (0, ""))
                if name.endswith(".gif"):
                    self.assertTrue(read_gif(path).complete)
                else:
                    stream = read_stream(path)
                    self.assertTrue(stream.complete)
                    self.assertGreaterEqual(len(stream.frames), 20)

    def test_sigusr1_pauses_and_resumes(self):
        scene = self.changing_scene()
        path = self.path("paused.gif")
        recording = self.recording(["--area", area_argument(AREA), "--fps", "20", "--quiet", path])
        assert_sigusr1_pauses_and_resumes(self, scene, recording, path, GIF_HEADER_BYTES)

    def test_a_killed_stream_is_readable_to_its_last_complete_group(self):
        # A still screen makes groups of a kilobyte or two, far too little to
        # fill the writer's buffers: each must reach the file on its own.
        scene = self.changing_scene()
        scene.show_number(1)
        path = self.path("killed.vrl")
        recording = self.recording(["--area", area_argument(AREA), "--fps", "30", "--quiet", path])

        def groups_on_disk():
            try:
                return len(read_stream(path).group_sizes) if file_size(path) > 0 else 0
            except StreamFormatError:  # a write still on its way
                return 0

        wait_until(lambda: groups_on_disk() >= 2, "two groups on disk")
        recording.process.kill()
        recording.process.wait()
        stream = read_stream(path)
        self.assertGreaterEqual(len(stream.group_sizes), 2)
        # 20 frames, unless a loaded machine stretched them to a second.
        self.assertTrue(groups_end_as_written(stream), stream.group_sizes)

    def test_a_recording_killed_at_one_frame_a_second_keeps_all_but_the_last_second(self):
        # A still screen at one frame a second: every second reaches the file
        # on its own, in a .vrl as a group of one frame, in a GIF as the
        # picture and then one pixel of it again, with no trailer yet.
        scene = self.changing_scene()
        scene.show_number(1)
        for name in ("killed-slowly.vrl", "killed-slowly.gif"):
            with self.subTest(name):
                path = self.path(name)
                recording = self.recording(["--area", area_argument(AREA), "--fps", "1", "--quiet", path])

                def frames_on_disk():
                    try:
                        if file_size(path) == 0:
                            return 0
                        if name.endswith(".vrl"):
                            return len(read_stream(path).frames)
                        return len(read_gif(path, partial=True).frames)
                    except (StreamFormatError, GifFormatError):  # a write still on its way
                        return 0

                wait_until(lambda: frames_on_disk() >= 4, "four seconds on disk")
                recording.process.kill()
                recording.process.wait()
                if name.endswith(".vrl"):
                    stream = read_stream(path)
                    self.assertGreaterEqual(len(stream.frames), 4)
                    # The first frame comes at once, the second a second later.
                    self.assertEqual(set(stream.group_sizes[1:]), {1}, stream.group_sizes)
                else:
                    gif = read_gif(path, partial=True)
                    self.assertFalse(gif.complete)
                    self.assertGreaterEqual(len(gif.frames), 4)
                    self.assertEqual((gif.frames[0].width, gif.frames[0].height), AREA[2:])
                    self.assertTrue(all((frame.width, frame.height) == (1, 1) for frame in gif.frames[1:]))
                    self.assertTrue(all(90 <= frame.delay_cs <= 110 for frame in gif.frames[:-1]), [f.delay_cs for f in gif.frames])
                    self.assertIsNone(differing_box(gif.frames[-1].canvas, screenshot(AREA)))

    def test_a_full_disk_stops_the_recording_with_a_message(self):
        # /dev/full takes every open and fails every write as a full disk
        # does; pictures that compress badly fill the write buffers soon, so
        # the failure shows during the recording, which stops long before
        # its duration.
        scene = self.changing_scene()
        for name in ("full.gif", "full.vrl"):
            with self.subTest(name):
                path = self.path(name)
                os.symlink("/dev/full", path)
                started = time.monotonic()
                recording = self.recording(["--area", area_argument(AREA), "--fps", "30", "--duration", "60",
                                            "--quiet", path])
                while recording.process.poll() is None and time.monotonic() < started + 50:
                    scene.show_noise()
                status, out, err = recording.wait()
                self.assertEqual(status, 1)
                self.assertLess(time.monotonic() - started, 50)
                self.assertRegex(err, r"^vistrel record: Vistrel stopped recording into \"%s\" because .*full"
                                 % re.escape(path))
                self.assertRegex(err, r"\"%s\" (is incomplete|holds \d+ bytes on disk)"
                                 % re.escape(path))

    def test_losing_the_x_server_still_finishes_the_file(self):
        read_end, write_end = os.pipe()
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "320x240x24", "-nolisten",
                                   "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (server.kill(), server.wait()))
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            display = ":" + pipe.readline().decode().strip()
        path = self.path("orphaned.gif")
        recording = self.recording(["--area", "100x100+0+0", "--fps", "30", path],
                                   env=dict(os.environ, DISPLAY=display))
        wait_until(lambda: os.path.exists(path), "the output to be opened")
        # Frames are taken from the first tick on.
        time.sleep(0.5)
        server.kill()
        status, out, err = recording.wait()
        self.assertEqual(status, 1)
        self.assertIn("the connection to the X display was lost", err)
        gif = read_gif(path)
        self.assertTrue(gif.complete)
        self.assertGreaterEqual(len(gif.frames), 1)

    def test_with_standard_error_closed_it_ends_and_finishes_the_file(self):
        # The closed descriptor would be taken by the X connection, which the
        # closing messages would then be written into.
        self.changing_scene()
        closed = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                      preexec_fn=lambda: os.close(2))
        area = ["--area", area_argument(AREA)]
        for name, arguments, stop in (("timed.gif", area + ["--duration", "1"], None),
                                      ("terminated.vrl", area, signal.SIGTERM),
                                      ("off-screen.gif", ["--area", "64x64+5000+0"], None)):
            with self.subTest(name):
                path = self.path(name)
                recording = self.recording(arguments + [path], **closed)
                if stop is not None:
                    wait_until(lambda: file_size(path) > 0, "the recording to begin")
                    time.sleep(1.0)
                    recording.signal(stop)
                try:
                    status = recording.process.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    recording.process.kill()
                    raise
                if name.startswith("off-screen"):
                    self.assertEqual(status, 1)
                    self.assertFalse(os.path.exists(path))
                elif name.endswith(".gif"):
                    self.assertEqual(status, 0)
                    self.assertTrue(read_gif(path).complete)
                else:
                    self.assertEqual(status, 0)
                    self.assertTrue(read_stream(path).complete)

    def test_stopped_before_the_first_frame_it_leaves_no_file(self):
        path = self.path("too-soon.gif")
        recording = self.recording(["--area", area_argument(AREA), "--delay", "30", path])
        # The countdown has begun once the output is open.
        wait_until(lambda: os.path.exists(path), "the output to be opened")
        recording.signal(signal.SIGINT)
        status, out, err = recording.wait()
        self.assertEqual(status, 1)
        self.assertIn("Nothing was recorded into", err)
        self.assertFalse(os.path.exists(path))


if __name__ == "__main__":
    unittest.main()
