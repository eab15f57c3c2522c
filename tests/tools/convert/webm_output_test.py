#!/usr/bin/env python3
"""vistrel-convert's WebM output, read back by ffprobe and ffmpeg, which share
no code with the converter's muxer: one packet per distinct frame at the time
the delays say, key frames by time, the file's duration, decoded pictures
against the frames they came from, odd sizes, and the refusals.

  webm_output_test.py SCRATCH_DIR CONVERTER_COMMAND...

CONVERTER_COMMAND runs vistrel-convert (through Wine in the Windows build).
The frames go in as a .vrl written here from the format's rules (or as raw
frames), so every delay is chosen by the test."""

import math
import os
import random
import shutil
import struct
import subprocess
import sys
import unittest
import zlib

MAGIC = 0x5A3D7E29
SCRATCH = None
CONVERTER = None


def stored(red, green, blue):
    """The 16-bit pixel a .vrl keeps for an RGB colour."""
    return (red >> 3) | ((green >> 2) << 5) | ((blue >> 3) << 11)


def widened(pixel):
    """The RGB colour the converter reads back for a stored pixel."""
    red, green, blue = pixel & 0x1F, (pixel >> 5) & 0x3F, pixel >> 11
    return ((red << 3) | (red >> 2), (green << 2) | (green >> 4), (blue << 3) | (blue >> 2))


def write_stream(path, width, height, frames, delays):
    """A .vrl of one group per 200 frames, each frame one whole-frame tile:
    frames are lists of stored pixels, top row first."""
    with open(path, "wb") as out:
        for start in range(0, len(frames), 200):
            group = frames[start:start + 200]
            track = bytearray(struct.pack("<%dH" % len(group[0]), *group[0]))
            for frame in group[1:]:
                track += b"\0" + struct.pack("<%dH" % len(frame), *frame)
            compressor = zlib.compressobj(9, zlib.DEFLATED, 15, 8)
            payload = compressor.compress(bytes(track)) + compressor.flush(zlib.Z_FULL_FLUSH)
            out.write(struct.pack("<I8i", MAGIC, 16, width, height, width, height, len(group), len(payload),
                                  len(track)))
            out.write(struct.pack("<%di" % len(group), *delays[start:start + 200]))
            out.write(payload)


def text_frame(width, height, seed):
    """Dark strokes and grey edges on white, as antialiased text, with a
    coloured bar on top, four rows high so that no chroma sample mixes it
    with the text; seed moves the strokes."""
    pixels = []
    for y in range(height):
        for x in range(width):
            if y < 4:
                pixels.append(stored(40, 90, 200))
                continue
            cell = (x * 7 + (y // 2) * 5 + seed * 3) % 13
            if y % 9 in (0, 8):
                pixels.append(stored(255, 255, 255))
            elif cell < 4:
                pixels.append(stored(20, 20, 30))
            elif cell == 4:
                pixels.append(stored(140, 140, 150))
            else:
                pixels.append(stored(255, 255, 255))
    return pixels


def terminal_page(width, lines, seed):
    """Lines of 10 pixels of glyphs drawn as a bitmap font draws them, in
    one-pixel strokes (two to four bars and a dot of a 5 x 7 box), on black:
    mostly green, some red, yellow, white and blue, with ragged ends."""
    generator = random.Random(seed)
    shapes = []
    for _ in range(64):
        strokes = set()
        for _ in range(generator.randrange(2, 5)):
            if generator.random() < 0.5:
                x, y0 = generator.randrange(5), generator.randrange(3)
                strokes |= {(x, y) for y in range(y0, y0 + generator.randrange(3, 8 - y0))}
            else:
                y, x0 = generator.randrange(7), generator.randrange(2)
                strokes |= {(x, y) for x in range(x0, x0 + generator.randrange(3, 6 - x0))}
        strokes.add((generator.randrange(5), generator.randrange(7)))
        shapes.append(strokes)
    green = (0, 205, 0)
    inks = [green, green, green, (205, 0, 0), (205, 205, 0), (229, 229, 229), (92, 92, 255)]
    pixels = [stored(0, 0, 0)] * (width * lines * 10)
    for top in range(0, lines * 10, 10):
        ink = stored(*green)
        for left in range(0, generator.randrange(width) - 7, 8):
            if generator.random() < 0.15:
                ink = stored(*generator.choice(inks))  # a space, and the next word's colour
                continue
            for x, y in generator.choice(shapes):
                pixels[(top + 1 + y) * width + left + 1 + x] = ink
    return pixels


def gif_delays(path):
    """The delay in hundredths of every image of a GIF, from the graphic
    control extension before it (0 without one), by walking its blocks."""
    with open(path, "rb") as gif:
        data = gif.read()
    assert data[:6] == b"GIF89a", path
    position = 13
    if data[10] & 0x80:
        position += 3 << ((data[10] & 7) + 1)
    delays, delay = [], 0
    while position < len(data):
        block = data[position]
        if block == 0x3B:
            return delays
        if block == 0x21:
            label = data[position + 1]
            position += 2
            if label == 0xF9:
                delay = struct.unpack("<H", data[position + 2:position + 4])[0]
            while data[position]:
                position += data[position] + 1
            position += 1
        elif block == 0x2C:
            packed = data[position + 9]
            position += 10
            if packed & 0x80:
                position += 3 << ((packed & 7) + 1)
            position += 1
            while data[position]:
                position += data[position] + 1
            position += 1
            delays.append(delay)
            delay = 0
        else:
            raise AssertionError("unknown block %#x at %d" % (block, position))
    raise AssertionError("no trailer in " + path)


def run_converter(*arguments):
    return subprocess.run(CONVERTER + list(arguments), stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)


def probe_packets(path):
    """(presentation time in ms, is key frame) of every video packet."""
    output = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                             "packet=pts_time,flags", "-of", "csv=p=0", path],
                            check=True, stdout=subprocess.PIPE, text=True).stdout
    packets = []
    for line in output.split():
        time, flags = line.split(",")
        packets.append((round(float(time) * 1000), "K" in flags))
    return packets


def probe_value(path, entries):
    return subprocess.run(["ffprobe", "-v", "error", "-show_entries", entries, "-of", "default=nw=1:nk=1", path],
                          check=True, stdout=subprocess.PIPE, text=True).stdout.split()


def decoded_frames(path, width, height):
    """Every decoded picture as bytes of red, green, blue, in decoding order,
    without repeating or dropping any."""
    data = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo",
                           "-pix_fmt", "rgb24", "-"], check=True, stdout=subprocess.PIPE).stdout
    size = width * height * 3
    assert len(data) % size == 0, "%d bytes of decoded pictures of %d x %d" % (len(data), width, height)
    return [data[i:i + size] for i in range(0, len(data), size)]


def studio_yuv(red, green, blue):
    """BT.601 studio-range Y, U and V of a colour, by the standard's weights."""
    return (round(16 + (65.481 * red + 128.553 * green + 24.966 * blue) / 255),
            round(128 + (-37.797 * red - 74.203 * green + 112.0 * blue) / 255),
            round(128 + (112.0 * red - 93.786 * green - 18.214 * blue) / 255))


def psnr(decoded, frame):
    source = bytes(channel for pixel in frame for channel in widened(pixel))
    squared = sum((a - b) * (a - b) for a, b in zip(decoded, source))
    if squared == 0:
        return math.inf
    return 10 * math.log10(255 * 255 * len(source) / squared)


class WebmOutputTest(unittest.TestCase):
    def path(self, name):
        return os.path.join(SCRATCH, self._testMethodName + "-" + name)

    def convert(self, source, output, *options):
        result = run_converter(*options, source, output)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))

    def test_each_change_is_a_packet_at_the_time_of_its_delays_and_stills_repeat_at_a_pace(self):
        # Frame i is shown at the sum of delays 0..i. Repeats lengthen the
        # frame before them; a frame replaced in 0 ms is never seen; stills
        # of 12 s and 40 s (past a cluster's 32.767 s of block times) are
        # coded again every 100 ms, the last repeat lasting 100 to 200 ms;
        # the change 10 s or more after the last key frame is one, and no
        # repeat is.
        # (seed of the picture, delay)
        timeline = [(0, 0), (1, 40), (1, 100), (2, 100), (3, 0), (4, 12000), (5, 33), (5, 33), (6, 40000), (7, 20),
                    (8, 3000), (9, 3000), (10, 3000), (11, 3000), (12, 50), (12, 250)]
        frames = [text_frame(48, 32, seed) for seed, _ in timeline]
        delays = [delay for _, delay in timeline]
        source, output = self.path("in.vrl"), self.path("out.webm")
        write_stream(source, 48, 32, frames, delays)
        self.convert(source, output)

        starts, seeds, clock = [], [], 0
        for (seed, delay) in timeline:
            clock += delay
            if starts and seeds[-1] == seed:
                continue
            if starts and starts[-1] == clock:
                starts.pop()
                seeds.pop()
            starts.append(clock)
            seeds.append(seed)
        # (time, seed of the picture, is a change)
        expected = []
        for start, end, seed in zip(starts, starts[1:] + [clock], seeds):
            expected.append((start, seed, True))
            expected += [(start + 100 * n, seed, False) for n in range(1, (end - start) // 100)]
        packets = probe_packets(output)
        self.assertEqual([time for time, _ in packets], [time for time, _, _ in expected])
        last_key = None
        for (time, key), (_, _, change) in zip(packets, expected):
            self.assertEqual(key, change and (last_key is None or time - last_key >= 10000), time)
            if key:
                last_key = time
        # Players seek through the Cues element, which lists the key frames.
        with open(output, "rb") as written:
            self.assertIn(b"\x1c\x53\xbb\x6b", written.read())
        # A stream ends as its last frame appears: the file lasts the sum of
        # the delays.
        self.assertAlmostEqual(float(probe_value(output, "format=duration")[0]), sum(delays) / 1000, places=2)
        self.assertEqual(probe_value(output, "stream=codec_name,width,height,pix_fmt"), ["vp9", "48", "32", "yuv444p"])

        pictures = decoded_frames(output, 48, 32)
        self.assertEqual(len(pictures), len(expected))
        for picture, (time, seed, _) in zip(pictures, expected):
            self.assertGreater(psnr(picture, text_frame(48, 32, seed)), 35, time)
        # A repeat codes no change: most take a few bytes (the first ones of
        # a still may sharpen it), where a change of this picture takes
        # hundreds.
        sizes = [int(size) for size in subprocess.run(
            ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=size", "-of", "csv=p=0",
             output], check=True, stdout=subprocess.PIPE, text=True).stdout.split()]
        repeats = sorted(size for size, (_, _, change) in zip(sizes, expected) if not change)
        self.assertLess(repeats[len(repeats) // 2], 32)

    def test_key_frames_come_by_time_not_by_frame_count(self):
        # 400 changes 40 ms apart: far more frames than any encoder's default
        # key frame distance, and one key frame 10 s in.
        source, output = self.path("in.vrl"), self.path("out.webm")
        write_stream(source, 16, 16, [text_frame(16, 16, n % 13) for n in range(400)], [0] + [40] * 399)
        self.convert(source, output)
        packets = probe_packets(output)
        self.assertEqual(len(packets), 400)
        self.assertEqual([time for time, key in packets if key], [0, 10000])

    def test_lossless_output_decodes_to_the_very_pixels(self):
        frames = [text_frame(40, 24, seed) for seed in range(4)]
        source, output = self.path("in.vrl"), self.path("out.webm")
        write_stream(source, 40, 24, frames, [0, 100, 100, 100])
        self.convert(source, output, "--lossless")
        pictures = decoded_frames(output, 40, 24)
        self.assertEqual(len(pictures), 4)
        for picture, frame in zip(pictures, frames):
            self.assertEqual(psnr(picture, frame), math.inf)

    def test_odd_sizes_keep_their_size_and_their_edges(self):
        # VP9 codes any size, and its colour has a sample for every pixel:
        # a red last column and row on blue stay red in both luma and chroma,
        # with no blue mixed in; lossless keeps every pixel.
        red, blue = (250, 20, 20), (20, 20, 250)
        for width, height in [(33, 17), (1, 1), (3, 5), (17, 1)]:
            with self.subTest(size=(width, height)):
                frame = [stored(*red) if x == width - 1 or y == height - 1 else stored(*blue)
                         for y in range(height) for x in range(width)]
                source, output, exact = self.path("in.vrl"), self.path("out.webm"), self.path("exact.webm")
                write_stream(source, width, height, [frame], [0])
                self.convert(source, output)
                self.convert(source, exact, "--lossless")
                for path in (output, exact):
                    self.assertEqual(probe_value(path, "stream=width,height"), [str(width), str(height)])
                self.assertEqual(psnr(decoded_frames(exact, width, height)[0], frame), math.inf)

                planes = subprocess.run(["ffmpeg", "-v", "error", "-i", output, "-f", "rawvideo", "-pix_fmt",
                                         "yuv444p", "-"], check=True, stdout=subprocess.PIPE).stdout
                self.assertEqual(len(planes), 3 * width * height)
                for x, y in [(width - 1, 0), (0, height - 1), (width - 1, height - 1), (0, 0)]:
                    colour = red if x == width - 1 or y == height - 1 else blue
                    for plane, expected in enumerate(studio_yuv(*widened(stored(*colour)))):
                        self.assertAlmostEqual(planes[plane * width * height + y * width + x], expected, delta=3,
                                               msg=(colour, x, y, plane))

    def test_small_text_keeps_40_db_on_every_frame_at_the_default(self):
        # Every decoded picture, repeats too, against the frame on show at
        # its time, at uneven times.
        delays = [0, 90, 60, 250, 33, 33, 400, 120, 60, 33, 250, 90]
        page = terminal_page(320, 20 + len(delays), 1)
        scenes = {
            # Dark text on white under a blue bar, typed.
            "typing": (64, 40, [text_frame(64, 40, seed) for seed in range(len(delays))]),
            # A terminal's coloured one-pixel strokes on black, scrolling a
            # line a frame: 4:2:0 colour would smear it to about 23 dB.
            "terminal": (320, 200, [page[n * 10 * 320:(n * 10 + 200) * 320] for n in range(len(delays))]),
        }
        starts = [sum(delays[:n + 1]) for n in range(len(delays))]
        for name, (width, height, frames) in scenes.items():
            with self.subTest(scene=name):
                source, output = self.path(name + ".vrl"), self.path(name + ".webm")
                write_stream(source, width, height, frames, delays)
                self.convert(source, output)
                pictures = decoded_frames(output, width, height)
                times = [time for time, _ in probe_packets(output)]
                self.assertEqual(len(pictures), len(times))
                for picture, time in zip(pictures, times):
                    shown = max(n for n, start in enumerate(starts) if start <= time)
                    self.assertGreaterEqual(psnr(picture, frames[shown]), 40, time)

    def test_raw_input_merges_repeated_frames(self):
        # Raw frames all have one delay; the three repeats make one frame of
        # 4 x 70 ms, coded again 100 ms in.
        frames = [text_frame(16, 8, seed) for seed in (0, 1, 1, 1, 1, 2)]
        raw = bytearray()
        for frame in frames:
            for pixel in frame:
                red, green, blue = widened(pixel)
                raw += bytes((blue, green, red, 255))
        source, output = self.path("in.raw"), self.path("out.webm")
        with open(source, "wb") as out:
            out.write(raw)
        self.convert(source, output, "--raw", "16x8", "--delay", "70", "--quality", "10")
        self.assertEqual([time for time, _ in probe_packets(output)], [0, 70, 170, 350])
        self.assertAlmostEqual(float(probe_value(output, "format=duration")[0]), 0.42, places=2)

    def test_quality_trades_size_for_fidelity(self):
        frames = [text_frame(64, 48, seed) for seed in range(6)]
        source = self.path("in.vrl")
        write_stream(source, 64, 48, frames, [0] + [100] * 5)
        sizes, fidelity = [], []
        for quality in ("4", "63"):
            output = self.path(quality + ".webm")
            self.convert(source, output, "--quality", quality)
            sizes.append(os.path.getsize(output))
            fidelity.append(psnr(decoded_frames(output, 64, 48)[0], frames[0]))
        self.assertGreater(sizes[0], sizes[1])
        self.assertGreater(fidelity[0], fidelity[1])

    def test_refusals_leave_other_files_alone(self):
        source, output = self.path("in.vrl"), self.path("out.webm")
        write_stream(source, 8, 8, [text_frame(8, 8, 0)], [0])
        for options, name in [(["--quality", "64"], output), (["--quality", "-1"], output),
                              (["--quality", "x"], output), (["--quality"], output),
                              (["--lossless", "--quality", "10"], output), (["--quality", "32", "--lossless"], output), (["--lossless"], self.path("out.gif")),
                              (["--quality", "20"], self.path("out.vrl"))]:
            with self.subTest(options=options):
                self.assertEqual(run_converter(*options, source, name).returncode, 2)
                self.assertFalse(os.path.exists(name))
        # A folder that does not exist; frames too large for VP9 (too wide,
        # or more pixels than its highest level allows), where a file
        # already at the output's name is not the converter's to remove.
        self.assertEqual(run_converter(source, os.path.join(SCRATCH, "no-such-folder", "out.webm")).returncode, 1)
        raw = self.path("wide.raw")
        with open(raw, "wb") as out:
            out.write(b"\0" * 16385 * 4)
        with open(output, "wb") as out:
            out.write(b"keep")
        for size in ("16385x1", "8192x4353"):
            with self.subTest(size=size):
                result = run_converter("--raw", size, "--delay", "10", raw, output)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"too large for VP9", result.stderr)
                with open(output, "rb") as kept:
                    self.assertEqual(kept.read(), b"keep")


def main(name="webm_output_test", usage=__doc__):
    """Runs the test cases of the script started (this one, or one that
    shares its functions) on the command line's scratch folder and converter."""
    global SCRATCH, CONVERTER
    if len(sys.argv) < 3:
        sys.exit(usage)
    SCRATCH = os.path.abspath(sys.argv[1])
    CONVERTER = sys.argv[2:]
    for tool in ("ffmpeg", "ffprobe"):
        if shutil.which(tool) is None:
            sys.exit("%s: %s is not installed" % (name, tool))
    shutil.rmtree(SCRATCH, ignore_errors=True)
    os.makedirs(SCRATCH)
    program = unittest.main(argv=[sys.argv[0], "-v"], exit=False)
    if program.result.wasSuccessful():
        shutil.rmtree(SCRATCH, ignore_errors=True)
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
