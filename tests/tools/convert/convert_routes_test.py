#!/usr/bin/env python3
"""vistrel-convert's outputs last as long as their edited input, through every
route: straight to GIF, WebM and .vrl, and through a cut .vrl converted
again. Each output is measured by something that shares no code with the
converter: the GIF's graphic control blocks walked here, ffprobe for WebM,
the group headers walked here for .vrl. Also: a write that fails (a full
disk) says the system's reason and leaves the file at the output's name;
--max-size against a table of budgets; the progress line on a terminal.

  convert_routes_test.py SCRATCH_DIR CONVERTER_COMMAND..."""

import os
import pty
import select
import shutil
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webm_output_test as shared  # noqa: E402
from webm_output_test import gif_delays, probe_value, run_converter, stored, text_frame, write_stream  # noqa: E402


def gif_duration_ms(path):
    """The sum of the delays of a GIF's graphic control extensions."""
    return sum(gif_delays(path)) * 10


def vrl_duration_ms(path):
    """The sum of the delays in a stream's group headers, negative ones as 0."""
    data = open(path, "rb").read()
    position, total = 0, 0
    while position < len(data):
        fields = struct.unpack("<I8i", data[position:position + 36])
        frames, payload = fields[6], fields[7]
        delays = struct.unpack("<%di" % frames, data[position + 36:position + 36 + 4 * frames])
        total += sum(max(delay, 0) for delay in delays)
        position += 36 + 4 * frames + payload
    return total


def raw_bytes(frames):
    """Raw 32-bit frames from lists of stored pixels."""
    out = bytearray()
    for frame in frames:
        for pixel in frame:
            red, green, blue = (pixel & 0x1F) << 3, ((pixel >> 5) & 0x3F) << 2, (pixel >> 11) << 3
            out += bytes((blue, green, red, 255))
    return bytes(out)


MEASURE = {".gif": gif_duration_ms, ".webm": lambda path: round(float(probe_value(path, "format=duration")[0]) * 1000),
           ".vrl": vrl_duration_ms}
# How far a measure may be from the exact length: a GIF keeps the nearest
# hundredth; a WebM's duration is a 32-bit float, exact to one part in 2^24.
TOLERANCE = {".gif": 5, ".webm": 2, ".vrl": 0}


def tolerance(kind, length):
    return max(TOLERANCE[kind], length / 2 ** 23 if kind == ".webm" else 0)


class RoutesTest(unittest.TestCase):
    def path(self, name):
        return os.path.join(shared.SCRATCH, self._testMethodName + "-" + name)

    def convert(self, *arguments):
        result = run_converter(*arguments)
        self.assertEqual(result.returncode, 0, (arguments, result.stderr.decode(errors="replace")))

    def test_every_route_lasts_the_edited_length(self):
        a, b = text_frame(16, 16, 0), text_frame(16, 16, 5)
        raw_abb, raw_five = self.path("abb.raw"), self.path("five.raw")
        with open(raw_abb, "wb") as out:
            out.write(raw_bytes([a, b, b]))
        with open(raw_five, "wb") as out:
            out.write(raw_bytes([text_frame(16, 16, n) for n in range(5)]))
        still = self.path("still.vrl")
        # Typing, then a long still screen of repeated frames, as the
        # recorder writes it: 0.9 s of changes and 121 s of the same picture.
        write_stream(still, 16, 16, [text_frame(16, 16, n) for n in range(10)] + [text_frame(16, 16, 9)] * 121,
                     [0] + [100] * 9 + [1000] * 121)
        days = self.path("days.vrl")
        # Gaps of days: ten times slower, a frame time passes INT_MAX ms.
        # It ends as the recorder ends a stream, with the last picture again
        # at the stop.
        write_stream(days, 16, 16, [a, b, a, a], [0, 300000000, 100, 100])
        raw = ["--raw", "16x16", "--delay", "1000"]
        # (input and options, edited length in ms)
        table = [
            (raw + [raw_abb], 3000),
            (raw + ["--speed", "0.5", raw_abb], 6000),
            (raw + ["--from", "0.5", "--to", "4.5", raw_five], 4000),
            (raw + ["--from", "0.25", raw_five], 4750),
            (raw + ["--from", "4.5", raw_five], 500),
            ([still], 121900),
            (["--from", "0.25", "--to", "0.85", still], 600),
            (["--from", "2", still], 119900),
            (["--speed", "2", "--max-fps", "5", still], 60950),
            (["--speed", "0.1", days], 3000002000),
        ]
        report = []
        for arguments, length in table:
            for kind in (".gif", ".webm", ".vrl"):
                with self.subTest(arguments=arguments, kind=kind):
                    output = self.path("out" + kind)
                    self.convert(*arguments, output)
                    measured = MEASURE[kind](output)
                    self.assertLessEqual(abs(measured - length), tolerance(kind, length), (arguments, kind, measured))
                    report.append((" ".join(os.path.basename(a) for a in arguments), kind, measured))
            # Through a cut stream, converted again as it is.
            cut = self.path("cut.vrl")
            self.convert(*arguments, cut)
            for kind in (".gif", ".webm"):
                with self.subTest(arguments=arguments, kind="through .vrl to " + kind):
                    output = self.path("again" + kind)
                    self.convert(cut, output)
                    measured = MEASURE[kind](output)
                    self.assertLessEqual(abs(measured - length), tolerance(kind, length), (arguments, kind, measured))
                    report.append((" ".join(os.path.basename(a) for a in arguments), ".vrl" + kind, measured))
            # --info says the same, of a stream and of raw frames.
            info = run_converter("--info", *arguments).stdout.decode()
            edited = any(option in arguments for option in ("--from", "--to", "--speed", "--max-fps"))
            self.assertIn("%s: %d.%03d s" % ("edited" if edited else "duration", length // 1000, length % 1000), info)
        with open(os.path.join(shared.SCRATCH, "..", "convert-routes-durations.txt"), "w") as out:
            out.writelines("%-40s %-10s %d\n" % row for row in report)

    @unittest.skipIf(shutil.which("unshare") is None, "unshare is not installed")
    def test_a_full_disk_says_so_and_keeps_the_old_file(self):
        # A 16 KiB file system of its own, in a mount namespace, holds the
        # output; the frames of noise need far more.
        if len(shared.CONVERTER) > 1:
            self.skipTest("the converter runs under an emulator")
        source = self.path("noise.vrl")
        frames = [[(x * 7919 + y * 104729 + n * 31337) * 2654435761 >> 7 & 0xFFFF for y in range(64) for x in range(64)]
                  for n in range(40)]
        write_stream(source, 64, 64, frames, [0] + [40] * 39)
        probe = subprocess.run(["unshare", "-rm", "true"], stderr=subprocess.DEVNULL)
        if probe.returncode != 0:
            self.skipTest("no mount namespace here")
        disk = self.path("disk")
        os.makedirs(disk)
        for kind in (".gif", ".webm", ".vrl"):
            with self.subTest(kind=kind):
                script = ('mount -t tmpfs -o size=16k tmpfs "$1" && printf old > "$1/out%s" && '
                          '"$2" "$3" "$1/out%s"; status=$?; echo; cat "$1/out%s"; echo; ls "$1"; exit $status'
                          % (kind, kind, kind))
                result = subprocess.run(["unshare", "-rm", "sh", "-c", script, "sh", disk, shared.CONVERTER[0], source],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
                stderr = result.stderr.decode(errors="replace")
                self.assertEqual(result.returncode, 1, stderr)
                self.assertIn("No space left on device", stderr)
                self.assertEqual(result.stdout.decode().split(), ["old", "out" + kind])


def typing_frames(width, height, count):
    """Text typed glyph by glyph on a white page, a glyph a frame."""
    white, ink, grey = stored(250, 250, 250), stored(20, 30, 60), stored(150, 150, 170)
    page = [white] * (width * height)
    frames = []
    for glyph in range(count):
        x0, y0 = glyph % (width // 8) * 8 + 2, glyph // (width // 8) * 12 + 4
        for dy in range(8):
            for dx in range(6):
                bits = (glyph * 2654435761 >> (dx + dy * 6 % 23)) & 3
                if y0 + dy < height and x0 + dx < width and bits:
                    page[(y0 + dy) * width + x0 + dx] = ink if bits == 3 else grey
        frames.append(list(page))
    return frames


class SizeBudgetTest(unittest.TestCase):
    def setUp(self):
        self.source = os.path.join(shared.SCRATCH, "typing.vrl")
        if not os.path.exists(self.source):
            write_stream(self.source, 320, 160, typing_frames(320, 160, 150), [0] + [20] * 149)

    def test_each_output_fits_its_budget_or_is_refused(self):
        # (output, budget, what is expected: "asked" for no change, "close"
        # for within a tenth under the budget, "under" where the ladder has
        # no rung within a tenth, "refused")
        table = [(".gif", "20K", "asked"), (".gif", "7K", "under"), (".gif", "6K", "close"), (".gif", "5K", "close"),
                 (".gif", "4K", "close"), (".gif", "3K", "close"), (".gif", "1K", "refused"),
                 (".webm", "25K", "asked"), (".webm", "12K", "close"), (".webm", "9K", "close"),
                 (".webm", "1K", "refused")]
        report = []
        for kind, budget, expected in table:
            with self.subTest(kind=kind, budget=budget):
                limit = int(budget[:-1]) * 1000
                output = os.path.join(shared.SCRATCH, "budget" + kind)
                with open(output, "wb") as old:
                    old.write(b"old")
                info = run_converter("--info", "--max-size", budget, self.source, output)
                result = run_converter("--max-size", budget, self.source, output)
                said = result.stdout.decode() + result.stderr.decode()
                size = os.path.getsize(output)
                report.append("%-5s %-4s %-8s exit %d, %d bytes: %s" % (kind, budget, expected, result.returncode,
                                                                       size, said.strip()))
                self.assertEqual([name for name in os.listdir(shared.SCRATCH) if name.startswith("budget" + kind + ".")], [])
                if expected == "refused":
                    self.assertEqual(result.returncode, 2, said)
                    self.assertIn("nothing fits in", said)
                    self.assertEqual(info.returncode, 2)
                    with open(output, "rb") as kept:
                        self.assertEqual(kept.read(), b"old")
                    continue
                self.assertEqual(result.returncode, 0, said)
                self.assertLessEqual(size, limit)
                if expected == "close":
                    self.assertGreaterEqual(size, limit * 0.9)
                if expected == "asked":
                    self.assertIn("with as asked" if kind == ".gif" else "with quality 24", said)
                # --info chose the same, and wrote nothing.
                self.assertEqual(info.returncode, 0)
                chosen = said.split(" with ")[1].strip()
                self.assertIn("with " + chosen + " (", info.stdout.decode())
        with open(os.path.join(shared.SCRATCH, "..", "convert-max-size.txt"), "w") as out:
            out.write("\n".join(report) + "\n")

    def test_budgets_the_output_cannot_take(self):
        for arguments in (["--max-size", "10M", self.source, os.path.join(shared.SCRATCH, "x.vrl")],
                          ["--max-size", "999", self.source, os.path.join(shared.SCRATCH, "x.gif")],
                          ["--max-size", "10X", self.source, os.path.join(shared.SCRATCH, "x.gif")],
                          ["--max-size", "1M", "--lossless", self.source, os.path.join(shared.SCRATCH, "x.webm")]):
            with self.subTest(arguments=arguments):
                self.assertEqual(run_converter(*arguments).returncode, 2)

    def test_a_conversion_longer_than_a_second_shows_its_progress_on_a_terminal(self):
        if len(shared.CONVERTER) > 1:
            self.skipTest("the converter runs under an emulator")
        # Raw frames come through a pipe until the progress line has shown,
        # so the conversion lasts as long as it takes to show.
        terminal, side = pty.openpty()
        tool = subprocess.Popen(shared.CONVERTER + ["--raw", "32x32", "--delay", "40", "-", os.path.join(shared.SCRATCH, "p.gif")],
                                stdin=subprocess.PIPE, stderr=side)
        os.close(side)
        said = b""
        for frame in range(100000):
            tool.stdin.write(bytes([frame % 251]) * (32 * 32 * 4))
            tool.stdin.flush()
            if select.select([terminal], [], [], 0.01)[0]:
                said += os.read(terminal, 4096)
            if b"written" in said:
                break
        tool.stdin.close()
        self.assertEqual(tool.wait(timeout=300), 0)
        while select.select([terminal], [], [], 0.5)[0]:
            try:
                chunk = os.read(terminal, 4096)
            except OSError:
                break
            if not chunk:
                break
            said += chunk
        os.close(terminal)
        text = said.decode()
        self.assertRegex(text, r"^\rvistrel-convert: \d+ frames, \d+\.\d{3} s, [\d.]+ (KB|bytes) written")
        # The line is cleared at the end, and nothing else is said.
        self.assertRegex(text, r"\r +\r$")


if __name__ == "__main__":
    shared.main("convert_routes_test", __doc__)
