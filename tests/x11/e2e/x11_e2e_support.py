"""What the native end-to-end cases share: an Xvfb server (with openbox) of
the module's own, so that ctest alone runs them without a display; the scene
program showing pictures the test makes; vistrel record started and stopped
as a user or a script would; screenshots and the comparisons to five bits
(GIF) and sixteen bits (.vrl) per pixel.

The programs' paths come from the VISTREL_X11_* variables that ctest sets."""

import os
import shutil
import subprocess
import tempfile
import time

from PIL import Image, ImageDraw

from gif_decoding import read_gif
from picture_comparison import differing_box, differing_box_16
from stream_decoding import frame_rgb, read_stream
from x_display import (SCREEN_HEIGHT, SCREEN_WIDTH, TIMEOUT, PrivateDisplayCase, park_pointer, screenshot,
                       wait_until, xdotool)

PROGRAM = os.environ.get("VISTREL_X11_PROGRAM", "")
SCENE = os.environ.get("VISTREL_X11_SCENE", "")

# What a loaded machine may add to the moment a tick fires, beyond the frame
# interval a measured time may be off by anyway.
LOAD_SLACK_MS = 250


def to_16_bits(image):
    """The picture as the capture stream stores it: little-endian 16-bit
    pixels, red in bits 0-4, green 5-10, blue 11-15."""
    rgb = image.convert("RGB").tobytes()
    out = bytearray(2 * (len(rgb) // 3))
    for i in range(len(rgb) // 3):
        r, g, b = rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]
        value = (r >> 3) | ((g >> 2) << 5) | ((b >> 3) << 11)
        out[2 * i] = value & 0xFF
        out[2 * i + 1] = value >> 8
    return bytes(out)


def stream_frame_image(pixels, width, height, pixel_bits=16):
    """A stream frame as RGB (for 16 bits, each channel's stored bits at the top of its byte)."""
    return Image.frombytes("RGB", (width, height), frame_rgb(pixels, pixel_bits))


def gif_frames(path):
    """The GIF's composited frames (RGB) and their delays in ms."""
    gif = read_gif(path)
    return [frame.canvas for frame in gif.frames], [frame.delay_cs * 10 for frame in gif.frames]


def stream_frames(path):
    stream = read_stream(path)
    return ([stream_frame_image(frame.pixels, stream.width, stream.height, stream.pixel_bits)
             for frame in stream.frames],
            [frame.delay for frame in stream.frames])


PALETTE = [(200, 40, 40), (40, 200, 40), (40, 40, 200), (220, 220, 60), (60, 220, 220), (220, 60, 220),
           (250, 250, 250), (120, 120, 120), (16, 24, 64), (0, 0, 0)]


def test_picture(number, width, height):
    """Picture number: a background and a grid of 8 x 6 cells whose colours
    shift with the number, so that every picture differs from the one
    before in most cells, and a diagonal of thin lines; few colours, so a
    GIF frame holds them exactly."""
    image = Image.new("RGB", (width, height), PALETTE[8])
    draw = ImageDraw.Draw(image)
    columns, rows = 8, 6
    cell_width, cell_height = width // columns, height // rows
    for row in range(rows):
        for column in range(columns):
            colour = PALETTE[(row * 3 + column + number) % 8]
            left, top = column * cell_width + 3, row * cell_height + 3
            draw.rectangle((left, top, left + cell_width - 7, top + cell_height - 7), fill=colour)
    for k in range(0, width, 16):
        draw.line((k, 0, k + height // 2, height - 1), fill=PALETTE[(number + k // 16) % 8])
    return image


class Scene:
    """The scene program at rect (left, top, width, height)."""

    def __init__(self, rect, square_cursor=False):
        self.rect = rect
        left, top, width, height = rect
        command = [SCENE, str(left), str(top), str(width), str(height)]
        if square_cursor:
            command.append("--square-cursor")
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self._expect(b"ready")

    def _expect(self, word):
        line = self.process.stdout.readline().strip()
        if line != word:
            raise AssertionError("the scene said %r, not %r" % (line, word))

    def show(self, image):
        """Shows image and answers once the server has drawn it."""
        r, g, b = image.convert("RGB").split()
        pad = Image.new("L", image.size, 0)
        raw = Image.merge("RGBA", (b, g, r, pad)).tobytes()
        self.process.stdin.write(b"picture\n" + raw)
        self.process.stdin.flush()
        self._expect(b"shown")

    def show_noise(self):
        """Random pixels: a picture that no encoder shrinks much."""
        self.show(Image.frombytes("RGB", self.rect[2:], os.urandom(3 * self.rect[2] * self.rect[3])))

    def show_number(self, number):
        self.show(test_picture(number, self.rect[2], self.rect[3]))

    def close(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write(b"quit\n")
                self.process.stdin.close()
                self.process.wait(timeout=10)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()


def area_argument(rect):
    left, top, width, height = rect
    return "%dx%d+%d+%d" % (width, height, left, top)


class Recording:
    """vistrel record running in the background; output is text."""

    def __init__(self, arguments, **popen):
        self.started = time.monotonic()
        popen.setdefault("stdin", subprocess.DEVNULL)
        popen.setdefault("stdout", subprocess.PIPE)
        popen.setdefault("stderr", subprocess.PIPE)
        self.process = subprocess.Popen([PROGRAM, "record"] + [str(a) for a in arguments], **popen)
        self.ended = None

    def signal(self, number):
        self.process.send_signal(number)

    def wait(self, timeout=TIMEOUT * 2):
        out, err = self.process.communicate(timeout=timeout)
        self.ended = time.monotonic()
        return self.process.returncode, (out or b"").decode(errors="replace"), (err or b"").decode(errors="replace")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.communicate()


def record(arguments, timeout=TIMEOUT * 2):
    """Runs vistrel record to its end; answers (status, stdout, stderr)."""
    result = subprocess.run([PROGRAM, "record"] + [str(a) for a in arguments], stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, errors="replace", timeout=timeout)
    return result.returncode, result.stdout, result.stderr


def file_size(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return 0


class SessionCase(PrivateDisplayCase):
    """Every case gets a scratch folder and stops whatever it started."""

    def setUp(self):
        if not PROGRAM or not SCENE:
            self.skipTest("VISTREL_X11_PROGRAM and VISTREL_X11_SCENE are not set (run through ctest)")
        self.folder = tempfile.mkdtemp(prefix="vistrel-x11-e2e-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        park_pointer()

    def path(self, name):
        return os.path.join(self.folder, name)

    def scene(self, rect, **options):
        scene = Scene(rect, **options)
        self.addCleanup(scene.close)
        return scene

    def recording(self, arguments, **popen):
        recording = Recording(arguments, **popen)
        self.addCleanup(recording.kill)
        return recording

