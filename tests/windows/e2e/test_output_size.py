"""The size at the end of the status line while recording, against the file
on disk: a GIF's size is its bytes written, a .vrl's its bytes written or
queued, which while paused is every group handed over."""

import os
import re
import struct
import time
import unittest

from e2e_support import RECORD, STATUS, RecorderCase, wait_until, window_settings, wine_path

SIZE = re.compile(r" (\d+ bytes?|\d+\.\d [KMGT]B)$")


def byte_size_text(size):
    """The size as the status line shows it: bytes below 1 KB, else a tenth
    of the largest unit of 1024 that the rounded size reaches."""
    if size < 1024:
        return "%d byte%s" % (size, "" if size == 1 else "s")
    for power, unit in enumerate(("KB", "MB", "GB", "TB"), 1):
        tenths = (size * 10 + 1024 ** power // 2) // 1024 ** power
        if tenths < 10240 or unit == "TB":
            return "%d.%d %s" % (tenths // 10, tenths % 10, unit)


def group_starts(path):
    """The offset of every group of a whole .vrl, and its length."""
    with open(path, "rb") as f:
        data = f.read()
    starts = []
    position = 0
    while position + 36 <= len(data):
        starts.append(position)
        count, compressed = struct.unpack_from("<2I", data, position + 24)
        position += 36 + 4 * count + compressed
    return starts, position


class OutputSizeTest(RecorderCase):

    def status_size(self, recorder):
        match = SIZE.search(recorder.text(STATUS))
        return match.group(1) if match else None

    def record_and_pause(self, name):
        """Records a changing scene for a few seconds, pauses, and answers
        the path, the recorder and the size the status settles on."""
        path = self.path(name)
        recorder = self.recorder(window_settings(120, 100, 420, 330, lastfn=wine_path(path)))
        scene = self.scene(recorder.capture_rect(), period_ms=150)
        scene.noise(48)
        recorder.start_recording(path)
        recorder.wait_recorded(1)
        early = wait_until(lambda: self.status_size(recorder), "a size in the status line")
        recorder.wait_recorded(4)
        recorder.click(RECORD)
        recorder.wait_title(lambda t: t.endswith(" - Vistrel [paused]"), "the pause")

        # The status is refreshed every half second; the size it shows once
        # the pause has begun no longer changes.
        def settled():
            status = recorder.text(STATUS)
            if not status.startswith("Paused - "):
                return None
            first = self.status_size(recorder)
            time.sleep(1.2)
            return first if self.status_size(recorder) == first else None

        paused = wait_until(settled, "the paused status line to settle")
        return path, recorder, early, paused

    def test_a_gif_recording_shows_the_size_of_its_file_on_disk(self):
        path, recorder, early, paused = self.record_and_pause("size.gif")
        self.assertEqual(paused, byte_size_text(os.path.getsize(path)))
        self.assertNotEqual(early, paused, "the size did not grow while recording")
        recorder.stop()
        self.assertGreater(os.path.getsize(path), 10000)

    def test_a_stream_recording_shows_its_bytes_written_and_queued(self):
        path, recorder, early, paused = self.record_and_pause("size.vrl")
        # The file writer may hold bytes it has not written yet, never more.
        on_disk = os.path.getsize(path)
        recorder.stop()
        starts, end = group_starts(path)
        self.assertEqual(end, os.path.getsize(path), "the stream is not whole")
        self.assertGreaterEqual(len(starts), 2)
        # Every group but the one that was filling when the pause came had
        # been handed over; that one (if it held a frame) was written at the
        # stop.
        handed_over = [starts[-1], end]
        self.assertIn(paused, [byte_size_text(size) for size in handed_over],
                      "groups start at %s, the file ends at %d" % (starts, end))
        self.assertLessEqual(on_disk, max(size for size in handed_over if byte_size_text(size) == paused))


if __name__ == "__main__":
    unittest.main()
