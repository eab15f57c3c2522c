"""What the native end-to-end cases of every display share: vistrel record
run in the background as a user or a script would, the test pictures the
scenes show, and the frames of a recording read back with the tests' own
decoders, GIF and .vrl."""

import fcntl
import os
import signal
import subprocess
import termios
import time

from PIL import Image, ImageDraw

from gif_decoding import read_gif
from picture_comparison import differing_box
from stream_decoding import frame_rgb, read_stream

TIMEOUT = 30.0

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


def first_showing(frames, pictures, compare):
    """For each picture, the index of the first frame equal to it, or None."""
    found = []
    for picture in pictures:
        found.append(next((i for i, frame in enumerate(frames) if compare(frame, picture) is None), None))
    return found


def assert_pictures_at_their_times(case, frames, delays, pictures, shown_at, compare, interval_ms):
    """Every picture is in the frames, in the order shown, each where the
    clock saw it: a frame's time is the sum of the delays before it, and
    picture k shows up on the first frame after it was drawn (at
    shown_at[k], time.monotonic()), so its time in the file follows its
    clock time by at most one interval (and the load's slack)."""
    indices = first_showing(frames, pictures, compare)
    case.assertNotIn(None, indices, "every picture shown is in the file")
    case.assertEqual(indices, sorted(indices))
    file_ms = [sum(delays[:i]) for i in indices]
    for k in range(1, len(pictures)):
        clock = (shown_at[k] - shown_at[0]) * 1000
        in_file = file_ms[k] - file_ms[0]
        case.assertLess(abs(in_file - clock), interval_ms + LOAD_SLACK_MS, "picture %d" % (k + 1))


def area_argument(rect):
    """rect (left, top, width, height) as vistrel record's --area takes it."""
    left, top, width, height = rect
    return "%dx%d+%d+%d" % (width, height, left, top)


def show_pictures_while_recording(case, scene, recording, area, screenshot, pictures, picture_ms):
    """Shows pictures 1..pictures on scene, picture_ms apart, while recording
    runs, then takes screenshot(area) and stops the recording with SIGINT;
    answers the screenshot and when each picture was shown. The recording
    must end well and quietly."""
    # The first frame is taken at once; a .vrl holds nothing until its
    # first group, so the start is waited for by time, which the checks
    # allow for.
    time.sleep(0.5)
    shown_at = []
    for number in range(1, pictures + 1):
        scene.show_number(number)
        shown_at.append(time.monotonic())
        time.sleep(picture_ms / 1000)
    last = screenshot(area)
    recording.signal(2)
    status, out, err = recording.wait()
    case.assertEqual((status, err), (0, ""))
    return last, shown_at


def record_pictures(case, scene, recording, path, screenshot, frames_of, compare, pictures, picture_ms,
                    interval_ms):
    """Shows pictures 1..pictures on scene (show_pictures_while_recording)
    and checks the file at path as frames_of reads it: the last frame is
    the screenshot of the area, itself the last picture, and every picture
    is in it at its time (assert_pictures_at_their_times). Answers the
    frames and their delays."""
    area = scene.rect
    last, shown_at = show_pictures_while_recording(case, scene, recording, area, screenshot, pictures, picture_ms)
    frames, delays = frames_of(path)
    shown = [test_picture(n, area[2], area[3]) for n in range(1, pictures + 1)]
    case.assertIsNone(compare(last, shown[-1]), "the screenshot is the last picture")
    case.assertIsNone(compare(frames[-1], last), "the last frame is the screen under the area")
    assert_pictures_at_their_times(case, frames, delays, shown, shown_at, compare, interval_ms)
    return frames, delays


def make_controlling_terminal():
    """For a child's preexec_fn: a session of its own, whose controlling
    terminal is its standard input (a pty's slave), so that Control+C typed
    there reaches it."""
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


def assert_sigusr1_pauses_and_resumes(case, scene, recording, path, gif_header_bytes):
    """With recording running into the GIF at path over scene: what is shown
    only during a pause between two SIGUSR1 is never recorded, and the pause
    is not recorded time."""
    width, height = scene.rect[2:]
    # A GIF frame reaches the file once the next change shows how long it
    # stayed; the pictures repeat every eight numbers, and 2 is kept for
    # the pause.
    number = 4
    while file_size(path) < gif_header_bytes:
        scene.show_number(number)
        number = 9 - number
        case.assertLess(time.monotonic() - recording.started, 30, "no frames reached the file")
        time.sleep(0.05)
    scene.show_number(1)
    time.sleep(0.5)
    recording.signal(signal.SIGUSR1)
    paused = time.monotonic()
    time.sleep(0.3)
    scene.show_number(2)
    time.sleep(1.0)
    scene.show_number(3)
    recording.signal(signal.SIGUSR1)
    pause_ms = (time.monotonic() - paused) * 1000
    time.sleep(0.6)
    recording.signal(signal.SIGINT)
    status, out, err = recording.wait()
    case.assertEqual((status, err), (0, ""))
    frames, delays = gif_frames(path)
    hidden = test_picture(2, width, height)
    case.assertTrue(all(differing_box(frame, hidden) is not None for frame in frames))
    case.assertIsNone(differing_box(frames[-1], test_picture(3, width, height)))
    wall_ms = (recording.ended - recording.started) * 1000
    case.assertLess(sum(delays), wall_ms - pause_ms + 100)


class SceneProcess:
    """A scene program (command) showing the tests' pictures at rect (left,
    top, width, height): each picture goes to it on standard input as
    "picture" and the rows' bytes (blue, green, red, pad), and it answers
    "shown" once the display has drawn it."""

    def __init__(self, command, rect):
        self.rect = rect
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


class RecorderProcess:
    """vistrel record (program) running in the background; output is text."""

    def __init__(self, program, arguments, **popen):
        self.started = time.monotonic()
        popen.setdefault("stdin", subprocess.DEVNULL)
        popen.setdefault("stdout", subprocess.PIPE)
        popen.setdefault("stderr", subprocess.PIPE)
        self.process = subprocess.Popen([program, "record"] + [str(a) for a in arguments], **popen)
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


def run_recorder(program, arguments, timeout=TIMEOUT * 2, **options):
    """Runs vistrel record to its end; answers (status, stdout, stderr)."""
    result = subprocess.run([program, "record"] + [str(a) for a in arguments], stdin=subprocess.DEVNULL,
                            capture_output=True, text=True, errors="replace", timeout=timeout, **options)
    return result.returncode, result.stdout, result.stderr


def file_size(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return 0
