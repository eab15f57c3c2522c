"""What every end-to-end case shares: the recorder started from a folder of
its own with a settings file beside it, the driver that works its windows
from inside Wine, a scene of known pictures, screenshots and the comparisons
to five bits (GIF) and sixteen bits (.vrl) per pixel.

The display, the Wine prefix and a persistent wineserver come from the
environment (scripts/test provides them); the programs' paths come from the
VISTREL_E2E_* variables that ctest sets."""

import io
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
import urllib.parse

from PIL import Image, ImageChops

import x_display
from gif_decoding import read_gif
from stream_decoding import read_stream
from x_display import xdotool

PROGRAM = os.environ.get("VISTREL_E2E_PROGRAM", "")
DRIVER = os.environ.get("VISTREL_E2E_DRIVER", "")
SCENE = os.environ.get("VISTREL_E2E_SCENE", "")
CONVERT = os.environ.get("VISTREL_E2E_CONVERT", "")

STOPPED_TITLE = "Vistrel v1.25 [stopped]"
SAVE_DIALOG_TITLE = "Choose file for recording"
INSERT_DIALOG_TITLE = "Insert text frame"
SCENE_TITLE = "vistrel-e2e-scene"

# Main window controls.
RECORD, STOP, STATUS, MAX_FPS, CAPTURE_FRAME, WIDTH_BOX, HEIGHT_BOX, INSERT = 1001, 1002, 1003, 1005, 1006, 1008, 1009, 1016
FRAME_RATE_AND_SIZE_CONTROLS = (1004, 1005, 1015, 1008, 1009, 1014)
# Record options panel controls (inside the save dialog).
PANEL_TITLE_FRAME, PANEL_BIG_FONT, PANEL_TITLE_SECONDS, PANEL_TITLE_TEXT = 1007, 1008, 1009, 1010
PANEL_MOUSE_PRESS, PANEL_ELAPSED_TIME, PANEL_PAUSE_HOTKEY, PANEL_REPEAT_COUNT = 1011, 1012, 1013, 1014
PANEL_STOP_SECONDS, PANEL_TRANSPARENCY, PANEL_AUTO_STOP = 1015, 1022, 1023
PANEL_EXACT_COLOURS, PANEL_PROBLEM = 1028, 1029
# Insert dialog controls.
INSERT_TEXT, INSERT_SECONDS, INSERT_ALPHA, INSERT_BUTTON, CLOSE_BUTTON = 1017, 1009, 1018, 1, 2
INSERT_PROBLEM = 1032

# The "prefs" bits.
TITLE_FRAME, BIG_FONT, MOUSE_PRESS, ELAPSED_TIME, PAUSE_HOTKEY, GIF_TRANSPARENCY, AUTO_STOP = (
    0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40)

WM_APP = 0x8000
# maxfps 10, as window_settings gives it, on a 30 ms timer: frames 100 ms apart
# on average, any two of them up to four ticks.
FRAME_INTERVAL_MS = 120
# What a loaded machine may add to the moment a tick or the scene's timer
# fires, beyond the frame interval a measured time may be off by anyway.
LOAD_SLACK_MS = 200
# Generous: CI machines are loaded and Wine starts slowly.
TIMEOUT = 30.0


def wait_until(condition, what, timeout=TIMEOUT, interval=0.05):
    """Polls condition until it answers something true and returns that."""
    return x_display.wait_until(condition, what, timeout, interval)


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def _encode(text):
    return urllib.parse.quote(str(text), safe="!\"#$&'()*+,-./:;<=>?@[\\]^_`{|}~")


class Driver:
    """The driver program inside Wine: one command per line, one answer per line."""

    def __init__(self):
        self.process = subprocess.Popen(["wine", DRIVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, encoding="utf-8")

    def call(self, name, *arguments):
        self.process.stdin.write(" ".join([name] + [_encode(a) for a in arguments]) + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().rstrip("\n")
        if not answer.startswith("ok"):
            raise AssertionError("driver: %s %s -> %r" % (name, arguments, answer))
        return urllib.parse.unquote(answer[3:])

    def window(self, name, *arguments):
        return int(self.call(name, *arguments))

    def rect(self, window, control=0):
        return tuple(int(v) for v in self.call("rect", window, control).split())

    def text(self, window, control=0):
        return self.call("text", window, control)

    def state(self, window, control):
        visible, enabled, checked = (v == "1" for v in self.call("state", window, control).split())
        return {"visible": visible, "enabled": enabled, "checked": checked}

    def close(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.flush()
                self.process.wait(timeout=10)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()
        self.process.stdin.close()
        self.process.stdout.close()


def read_text(path):
    """The file's text, or "" when it does not exist (yet)."""
    if not os.path.exists(path):
        return ""
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def write_settings(path, values):
    lines = ["[vistrel]"] + ["%s=%s" % (key, value) for key, value in values.items()]
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


def read_settings(path):
    """The keys of section "vistrel" in file order, with their values."""
    entries = []
    section = None
    for line in read_text(path).splitlines():
        line = line.strip()
        if line.startswith("["):
            section = line[1:-1].lower()
        elif "=" in line and section == "vistrel":
            key, value = line.split("=", 1)
            entries.append((key.strip(), value.strip()))
    return entries


class Recorder:
    """vistrel.exe copied into a folder of its own and run there."""

    def __init__(self, driver, folder, settings):
        self.driver = driver
        self.folder = folder
        self.program = os.path.join(folder, "vistrel.exe")
        self.settings_path = os.path.join(folder, "vistrel.ini")
        shutil.copy(PROGRAM, self.program)
        if settings is not None:
            write_settings(self.settings_path, settings)
        self.process = None
        self.window = 0

    def start(self):
        self.process = subprocess.Popen(["wine", self.program], cwd=self.folder, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = wait_until(lambda: self.driver.window("find", STOPPED_TITLE), "the main window")
        wait_until(lambda: self.driver.state(self.window, RECORD)["visible"], "the Record button")
        return self

    # Reading the window.
    def title(self):
        return self.driver.text(self.window)

    def text(self, control):
        return self.driver.text(self.window, control)

    def state(self, control):
        return self.driver.state(self.window, control)

    def window_rect(self):
        return self.driver.rect(self.window)

    def capture_rect(self):
        """The screen rectangle that is recorded: the frame control inset by one pixel."""
        left, top, right, bottom = self.driver.rect(self.window, CAPTURE_FRAME)
        return left + 1, top + 1, right - 1, bottom - 1

    def capture_size(self):
        left, top, right, bottom = self.capture_rect()
        return right - left, bottom - top

    def recorded_seconds(self):
        match = re.search(r" (\d+):(\d\d)(?: |$)", self.text(STATUS))
        return int(match.group(1)) * 60 + int(match.group(2)) if match else -1

    # Acting on it.
    def click(self, control):
        self.driver.call("command", self.window, control)

    def wait_title(self, predicate, what):
        return wait_until(lambda: predicate(self.title()), what)

    def record(self, path, panel=None):
        """Presses Record and answers the save dialog with path, setting the
        options panel's boxes first (check boxes take bools, boxes text)."""
        self.click(RECORD)
        dialog = wait_until(lambda: self.driver.window("find", SAVE_DIALOG_TITLE), "the save dialog")
        for control, value in (panel or {}).items():
            # The dialog can be found before its options panel is made.
            wait_until(lambda: self.driver.window("control", dialog, control), "control %d of the panel" % control)
            if isinstance(value, bool):
                self.driver.call("check", dialog, control, int(value))
            else:
                self.driver.call("settext", dialog, control, value)
        self.driver.call("save", dialog, wine_path(path))

    def start_recording(self, path, panel=None):
        """Records into path and waits until the countdown is over."""
        self.record(path, panel)
        name = os.path.basename(path)
        self.wait_title(lambda t: t == name + " - Vistrel [recording]", "the recording to begin")

    def wait_first_frame(self):
        """Waits until a frame has been taken (the countdown's end comes a
        frame interval before it): the status line shows a frame rate from
        the first frame on. A recording stopped before it leaves no file."""
        wait_until(lambda: "fps" in self.text(STATUS), "the first frame")

    def wait_recorded(self, seconds):
        wait_until(lambda: self.recorded_seconds() >= seconds, "%d recorded seconds" % seconds)

    def stop(self):
        self.click(STOP)
        self.wait_title(lambda t: t == STOPPED_TITLE, "the recording to stop")

    def message_box(self):
        """The "Vistrel" message box owned by the main window, or 0."""
        return self.driver.window("owned", self.window, "Vistrel")

    def quit(self):
        """Closes the window and waits for the process to end."""
        self.driver.call("close", self.window)
        self.process.wait(timeout=TIMEOUT)

    def kill(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class Scene:
    """The scene program's window: picture k of scene_picture, at a place."""

    def __init__(self, driver, rect, period_ms=0, click_log=None):
        self.driver = driver
        left, top, right, bottom = rect
        self.rect = rect
        command = ["wine", SCENE, str(left), str(top), str(right - left), str(bottom - top), str(period_ms)]
        if click_log:
            command.append(wine_path(click_log))
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.window = wait_until(lambda: self.driver.window("find", SCENE_TITLE), "the scene window")
        wait_until(lambda: self.driver.rect(self.window) == tuple(rect), "the scene at its place")

    def show(self, picture):
        self.driver.call("post", self.window, WM_APP, picture, 0)

    def noise(self, size):
        """Lays a size x size square of noise, new with every picture, over
        the top-left corner (0 removes it)."""
        self.driver.call("post", self.window, WM_APP + 1, size, 0)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
            wait_until(lambda: self.driver.call("exists", self.window) == "0", "the scene window to close")


def convert(*arguments):
    """Runs vistrel-convert under Wine and answers its completed process,
    output as text. Paths go in as the program sees them (wine_path)."""
    command = ["wine", CONVERT] + [str(a) for a in arguments]
    return subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True, errors="replace",
                          timeout=TIMEOUT * 4)


def x_window(title):
    """The X window of a Wine window with this exact title."""
    found = wait_until(lambda: subprocess.run(["xdotool", "search", "--name", "^%s$" % re.escape(title)],
                                              capture_output=True, text=True).stdout.split(), "X window " + title)
    return found[0]


def screenshot(rect):
    left, top, right, bottom = rect
    png = subprocess.run(["import", "-window", "root", "png:-"], check=True, capture_output=True).stdout
    return Image.open(io.BytesIO(png)).convert("RGB").crop(rect)


def park_pointer():
    """Puts the pointer in the screen's top-left corner, away from every capture area."""
    xdotool("mousemove", 2, 2)


def reduce_to_five_bits(image):
    return image.convert("RGB").point(lambda v: v & 0xF8)


def differing_box(a, b):
    """The bounding box of the pixels where a and b differ to five bits per channel, or None."""
    return ImageChops.difference(reduce_to_five_bits(a), reduce_to_five_bits(b)).getbbox()


def to_16_bits(image):
    """The picture as the capture stream stores it: little-endian 16-bit
    pixels, red in bits 0-4, green 5-10, blue 11-15."""
    r, g, b = image.convert("RGB").split()
    low = Image.merge("RGB", (r.point(lambda v: v >> 3), g.point(lambda v: ((v >> 2) & 7) << 5), b.point(lambda v: 0)))
    high = Image.merge("RGB", (g.point(lambda v: v >> 5), b.point(lambda v: (v >> 3) << 3), r.point(lambda v: 0)))
    low_bytes = ImageChops.add(*low.split()[:2]).tobytes()
    high_bytes = ImageChops.add(*high.split()[:2]).tobytes()
    pixels = bytearray(2 * len(low_bytes))
    pixels[0::2] = low_bytes
    pixels[1::2] = high_bytes
    return bytes(pixels)


def stream_pixels_to_image(pixels, width, height):
    """A 16-bit stream frame as RGB, each channel's stored bits at the top of its byte."""
    low = pixels[0::2]
    high = pixels[1::2]
    rgb = bytearray(3 * width * height)
    rgb[0::3] = bytes(((v & 0x1F) << 3) for v in low)
    rgb[1::3] = bytes((((l >> 5) | ((h & 7) << 3)) << 2) for l, h in zip(low, high))
    rgb[2::3] = bytes((h >> 3) << 3 for h in high)
    return Image.frombytes("RGB", (width, height), bytes(rgb))


class RecorderCase(unittest.TestCase):
    """One case: a scratch folder, a driver, and whatever it starts, all
    stopped again afterwards, whatever happened."""

    def setUp(self):
        for name, path in (("recorder", PROGRAM), ("driver", DRIVER), ("scene", SCENE)):
            if not os.path.isfile(path):
                self.fail("the %s program is missing: %r" % (name, path))
        self.folder = tempfile.mkdtemp(prefix="vistrel-e2e-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.driver = Driver()
        self.addCleanup(self.driver.close)
        park_pointer()

    def recorder(self, settings, folder=None):
        """Starts the program from folder (a fresh one by default) with this
        settings file beside it (None: no file)."""
        folder = folder or tempfile.mkdtemp(dir=self.folder)
        recorder = Recorder(self.driver, folder, settings)
        self.addCleanup(self._end_recorder, recorder)
        return recorder.start()

    def _end_recorder(self, recorder):
        if recorder.process is None or recorder.process.poll() is not None:
            return
        try:
            for dialog_title in (INSERT_DIALOG_TITLE, SAVE_DIALOG_TITLE):
                dialog = self.driver.window("find", dialog_title)
                if dialog:
                    self.driver.call("post", dialog, 0x0111, 2, 0)
            box = recorder.message_box()
            if box:
                self.driver.call("post", box, 0x0111, 1, 0)
            if recorder.title() != STOPPED_TITLE:
                recorder.click(STOP)
            recorder.quit()
        except (AssertionError, subprocess.TimeoutExpired, OSError):
            recorder.kill()

    def scene(self, rect, period_ms=0, click_log=None):
        """Starts the scene over rect. Its window is found by its title, so a
        scene this case started before (in an earlier subtest) goes first."""
        if getattr(self, "_scene", None) is not None:
            self._scene.close()
        scene = self._scene = Scene(self.driver, rect, period_ms, click_log)
        self.addCleanup(scene.close)
        return scene

    def record_over_scene(self, recorder, path, panel=None, period_ms=0, seconds=3, final_picture=None):
        """Records the scene under the recorder's hole into path until
        `seconds` are recorded; with final_picture, then shows that picture
        and holds it for another recorded second, so that the last frame
        shows it. Answers the capture rectangle and the recorded wall time in
        ms (from the end of the countdown to the stop)."""
        capture = recorder.capture_rect()
        scene = self.scene(capture, period_ms)
        recorder.start_recording(path, panel)
        began = time.monotonic()
        recorder.wait_recorded(seconds)
        if final_picture is not None:
            scene.show(final_picture)
            shown = recorder.recorded_seconds()
            recorder.wait_recorded(shown + 1)
        recorder.stop()
        return capture, (time.monotonic() - began) * 1000

    def path(self, name):
        return os.path.join(self.folder, name)

    def assert_several_frames(self, path):
        """The recording at path, a GIF or a finished capture stream, holds more than one frame."""
        if path.endswith(".gif"):
            self.assertGreater(len(read_gif(path).frames), 1)
        else:
            stream = read_stream(path)
            self.assertTrue(stream.complete)
            self.assertGreater(len(stream.frames), 1)


def window_settings(left, top, width, height, **values):
    """Settings that put the window at (left, top) with that size."""
    settings = {"wnd_r": "%d %d %d %d" % (left, top, left + width, top + height), "maxfps": 10, "prefs": 0}
    settings.update(values)
    return settings
