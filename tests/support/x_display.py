"""The X display the end-to-end cases work on: a private Xvfb server (with
openbox) that a module starts for its own cases, so that ctest alone runs
them without a display; input through XTEST (xdotool), waiting for what the
clients do, and screenshots of the screen."""

import io
import os
import shutil
import subprocess
import time
import unittest

from PIL import Image

SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 800
TIMEOUT = 30.0


def wait_until(condition, what, timeout=TIMEOUT, interval=0.02):
    """Polls condition until it answers something true and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


class PrivateXServer:
    """Xvfb on a display number it picks itself (-displayfd), openbox on it,
    and DISPLAY pointing there for everything this process starts. openbox
    is left out when it is not installed, unless needs_window_manager asks
    for it: then starting the server fails without it."""

    def __init__(self, needs_window_manager=False):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            number = pipe.readline().strip()
        if not number:
            self.server.kill()
            raise unittest.SkipTest("Xvfb did not start")
        self.display = ":" + number.decode()
        self.saved_display = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = self.display
        # The programs started here record this server, not a Wayland
        # session the tests may run in.
        self.saved_wayland_display = os.environ.pop("WAYLAND_DISPLAY", None)
        self.window_manager = None
        if needs_window_manager or shutil.which("openbox"):
            self.window_manager = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # openbox announces itself on the root window once it manages the screen.
            wait_until(lambda: "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                             capture_output=True, text=True).stdout, "openbox")

    def close(self):
        for process in (self.window_manager, self.server):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self.saved_display is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = self.saved_display
        if self.saved_wayland_display is not None:
            os.environ["WAYLAND_DISPLAY"] = self.saved_wayland_display


_module_server = None


def _close_module_server():
    global _module_server
    server, _module_server = _module_server, None
    server.close()


class PrivateDisplayCase(unittest.TestCase):
    """Cases on their module's private X server: the module's first class of
    them to run starts it, and it is closed once the module's cases are
    over."""

    needs_window_manager = False

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        global _module_server
        if _module_server is None:
            _module_server = PrivateXServer(cls.needs_window_manager)
            unittest.addModuleCleanup(_close_module_server)


def xdotool(*arguments):
    return subprocess.run(["xdotool"] + [str(a) for a in arguments], check=True, capture_output=True,
                          text=True).stdout


def park_pointer():
    """Puts the pointer in the screen's bottom-right corner, away from every capture area."""
    xdotool("mousemove", SCREEN_WIDTH - 2, SCREEN_HEIGHT - 2)


def screenshot(rect):
    """The screen's pixels in rect (left, top, width, height), read by ImageMagick: no cursor."""
    left, top, width, height = rect
    png = subprocess.run(["import", "-window", "root", "png:-"], check=True, capture_output=True).stdout
    return Image.open(io.BytesIO(png)).convert("RGB").crop((left, top, left + width, top + height))
