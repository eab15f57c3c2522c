"""What the native window's end-to-end cases share: an Xvfb server with
openbox of the module's own, the recorder started with a settings file of
the case's own, its window and controls found through the geometry property
it publishes, real input through XTEST (xdotool), pictures put on the root
window for the hole to show, screenshots and the comparisons to five bits
(GIF) and sixteen bits (.vrl) per pixel.

The program's path comes from VISTREL_X11_PROGRAM, which ctest sets."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from PIL import Image, ImageChops, ImageDraw

from picture_comparison import differing_box, differing_box_16
from x_display import (SCREEN_HEIGHT, SCREEN_WIDTH, TIMEOUT, PrivateDisplayCase, park_pointer, screenshot,
                       wait_until, xdotool)

PROGRAM = os.environ.get("VISTREL_X11_PROGRAM", "")

STOPPED_TITLE = "Vistrel v1.25 [stopped]"
CHOOSER_TITLE = "Choose file for recording"
INSERT_TITLE = "Insert text frame"
MESSAGE_TITLE = "Vistrel"

# The "prefs" bits.
TITLE_FRAME, BIG_FONT, MOUSE_PRESS, ELAPSED_TIME, PAUSE_HOTKEY, GIF_TRANSPARENCY, AUTO_STOP = (
    0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40)

# maxfps 10, as window_settings gives it: a frame every fourth 30 ms tick.
FRAME_INTERVAL_MS = 120
# What a loaded machine may add to the moment a tick fires.
LOAD_SLACK_MS = 250


def run(*command):
    return subprocess.run([str(c) for c in command], capture_output=True, text=True)


def find_windows(title):
    """The shown X windows whose title is exactly title (xdotool's search
    ignores case, and GDK's hidden leader window is called "vistrel")."""
    found = run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title)).stdout.split()
    return [window for window in found if window_title(window) == title]


def window_title(window):
    return run("xdotool", "getwindowname", window).stdout.rstrip("\n")


def active_window():
    return run("xdotool", "getactivewindow").stdout.strip()


def show_on_root(image, folder):
    """Makes image (screen-sized) the root window's picture, which the hole
    shows wherever no other window lies beneath it, and waits until the
    screen shows it (display answers 1 whether it set the picture or not)."""
    path = os.path.join(folder, "root-%d.png" % time.monotonic_ns())
    image.save(path)
    probe = (SCREEN_WIDTH - 64, 0, 64, 64)
    expected = image.crop((probe[0], 0, SCREEN_WIDTH, 64))

    def shown():
        subprocess.run(["display", "-window", "root", path], capture_output=True)
        return ImageChops.difference(screenshot(probe), expected).getbbox() is None

    wait_until(shown, "the picture on the root window")


def scene_picture(number):
    """A screen-sized picture: a background and a grid of cells whose
    colours shift with number, with thin diagonals; few colours, so that a
    GIF frame holds them exactly."""
    palette = [(200, 40, 40), (40, 200, 40), (40, 40, 200), (220, 220, 60), (60, 220, 220), (220, 60, 220),
               (250, 250, 250), (120, 120, 120)]
    image = Image.new("RGB", (SCREEN_WIDTH, SCREEN_HEIGHT), (16, 24, 64))
    draw = ImageDraw.Draw(image)
    for row in range(0, SCREEN_HEIGHT, 50):
        for column in range(0, SCREEN_WIDTH, 64):
            colour = palette[(row // 50 * 3 + column // 64 + number) % len(palette)]
            draw.rectangle((column + 4, row + 4, column + 56, row + 42), fill=colour)
    for k in range(0, SCREEN_WIDTH, 24):
        draw.line((k, 0, k + 300, SCREEN_HEIGHT - 1), fill=palette[(number + k // 24) % len(palette)])
    return image


def stream_frame_image(pixels, width, height):
    """A 16-bit stream frame as RGB, each channel's stored bits at the top of its byte."""
    values = memoryview(pixels).cast("H")
    rgb = bytearray(3 * width * height)
    rgb[0::3] = bytes(((v & 0x1F) << 3) for v in values)
    rgb[1::3] = bytes((((v >> 5) & 0x3F) << 2) for v in values)
    rgb[2::3] = bytes(((v >> 11) << 3) for v in values)
    return Image.frombytes("RGB", (width, height), bytes(rgb))


def write_settings(path, values):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("[vistrel]\n" + "".join("%s=%s\n" % item for item in values.items()))


def read_settings(path):
    values = {}
    with open(path) as f:
        for line in f:
            if "=" in line:
                key, value = line.rstrip("\n").split("=", 1)
                values[key.strip()] = value.strip()
    return values


def window_settings(left, top, width, height, **values):
    """Settings that put the window (with its frame) at (left, top) with that size."""
    settings = {"wnd_r": "%d %d %d %d" % (left, top, left + width, top + height), "maxfps": 10, "prefs": 0}
    settings.update(values)
    return settings


class Recorder:
    """The native program with its window, its settings in a folder of its
    own ($XDG_CONFIG_HOME/vistrel/vistrel.ini)."""

    def __init__(self, folder, settings):
        self.folder = folder
        self.config = os.path.join(folder, "config")
        self.settings_path = os.path.join(self.config, "vistrel", "vistrel.ini")
        write_settings(self.settings_path, settings)
        self.errors_path = os.path.join(folder, "stderr.txt")
        environment = dict(os.environ, XDG_CONFIG_HOME=self.config, GSETTINGS_BACKEND="memory", NO_AT_BRIDGE="1")
        with open(self.errors_path, "w") as errors:
            self.process = subprocess.Popen([PROGRAM], cwd=folder, env=environment, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=errors)
        self.window = wait_until(lambda: (find_windows(STOPPED_TITLE) or [None])[0], "the main window")
        wait_until(lambda: self.geometry().get("record", (0, 0, 0, 0, 0))[4], "the Record button")

    def errors(self):
        with open(self.errors_path, errors="replace") as f:
            return f.read()

    def title(self):
        return window_title(self.window)

    def geometry(self):
        """The controls' rectangles on the screen, by name: (left, top,
        width, height, shown)."""
        text = run("xprop", "-id", self.window, "-notype", "_VISTREL_GEOMETRY").stdout
        match = re.search(r'= "(.*)"', text, re.S)
        controls = {}
        if match:
            for line in match.group(1).split("\\n"):
                parts = line.split()
                if len(parts) == 6:
                    controls[parts[0]] = tuple(int(v) for v in parts[1:])
        return controls

    def capture_rect(self):
        """The screen rectangle that is recorded: (left, top, width, height)."""
        return self.geometry()["capture"][:4]

    def shown(self, control):
        return self.geometry()[control][4] == 1

    def click(self, control):
        left, top, width, height, shown = self.geometry()[control]
        if not shown:
            raise AssertionError("%s is hidden" % control)
        xdotool("mousemove", left + width // 2, top + height // 2, "click", 1)

    def wait_title(self, predicate, what):
        return wait_until(lambda: predicate(self.title()), what)

    def press_record_and_choose(self):
        """Presses Record and confirms the chooser's proposal: the settings'
        lastfn, with the panel as the settings filled it."""
        self.click("record")
        chooser = wait_until(lambda: (find_windows(CHOOSER_TITLE) or [None])[0], "the save chooser")
        xdotool("windowactivate", "--sync", chooser)
        wait_until(lambda: active_window() == chooser, "the chooser to have the focus")
        xdotool("key", "Return")
        wait_until(lambda: not find_windows(CHOOSER_TITLE), "the chooser to close")

    def start_recording(self, name):
        """Records into lastfn (named name) and waits until the countdown is over."""
        self.press_record_and_choose()
        self.wait_title(lambda t: t == name + " - Vistrel [recording]", "the recording to begin")
        park_pointer()

    def stop(self):
        self.click("stop")
        self.wait_title(lambda t: t == STOPPED_TITLE, "the recording to stop")

    def message_box(self):
        return (find_windows(MESSAGE_TITLE) or [None])[0]

    def quit(self):
        """Asks the program to end as a session would (SIGTERM) and waits."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class WindowCase(PrivateDisplayCase):
    """One case: a scratch folder and whatever the case starts, all ended
    again afterwards."""

    needs_window_manager = True

    def setUp(self):
        if not os.path.isfile(PROGRAM):
            self.fail("the program is missing: %r" % PROGRAM)
        self.folder = tempfile.mkdtemp(prefix="vistrel-gui-e2e-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        park_pointer()

    def recorder(self, settings):
        folder = tempfile.mkdtemp(dir=self.folder)
        recorder = Recorder(folder, settings)
        self.addCleanup(recorder.quit)
        return recorder

    def path(self, name):
        return os.path.join(self.folder, name)

    def xterm(self, geometry, *command):
        """An xterm at geometry (COLUMNSxROWS+X+Y), running command; answers its X window."""
        arguments = ["xterm", "-geometry", geometry, "-fa", "DejaVu Sans Mono", "-fs", "10",
                     "-xrm", "XTerm*cursorBlink: false"]
        if command:
            arguments += ["-e"] + list(command)
        process = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (process.kill(), process.wait()))
        return wait_until(lambda: run("xdotool", "search", "--onlyvisible", "--pid", process.pid).stdout.split(),
                          "the xterm")[0]
