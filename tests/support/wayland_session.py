"""The Wayland session the end-to-end cases work on: a headless sway that a
module starts for its own cases (software rendering, no input devices, one
output of 1920 x 1080), run as an unprivileged user since sway refuses to
run as root; screenshots of it taken with grim, a terminal (foot) typed into
with wtype, and the pointer moved and clicked through the wlroots virtual
pointer (a small client of the tests' own).

The environment of this process points every program it starts at the
session: WAYLAND_DISPLAY, XDG_RUNTIME_DIR and SWAYSOCK, and no DISPLAY."""

import glob
import io
import json
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import unittest

from PIL import Image

from x_display import TIMEOUT, wait_until

OUTPUT = "HEADLESS-1"
SCREEN_WIDTH, SCREEN_HEIGHT = 1920, 1080
# The user sway runs as when the tests run as root.
SESSION_USER = "vistrel-wayland"
POINTER = os.environ.get("VISTREL_WAYLAND_POINTER", "")

CONFIG = """\
output * bg #203040 solid_color
default_border pixel 0
focus_follows_mouse no
"""

ENVIRONMENT_NAMES = ("WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SWAYSOCK", "DISPLAY")


def session_user():
    """The user to run sway as (None: this process's own), made when missing."""
    if os.geteuid() != 0:
        return None
    try:
        pwd.getpwnam(SESSION_USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--home-dir", "/nonexistent", "--shell",
                        "/usr/sbin/nologin", SESSION_USER], check=True, capture_output=True)
    return SESSION_USER


class PrivateWaylandSession:
    def __init__(self):
        for program in ("sway", "swaymsg", "grim"):
            if shutil.which(program) is None:
                raise unittest.SkipTest(program + " is not installed (scripts/setup installs it)")
        user = session_user()
        self.runtime = tempfile.mkdtemp(prefix="vistrel-wayland-")
        os.chmod(self.runtime, 0o700)
        config = os.path.join(self.runtime, "sway.config")
        with open(config, "w") as file:
            file.write(CONFIG)
        os.chmod(config, 0o644)
        environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "XDG_RUNTIME_DIR": self.runtime,
                       "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1",
                       "WLR_HEADLESS_OUTPUTS": "1", "HOME": self.runtime}
        command = ["sway", "-c", config]
        if user is not None:
            os.chown(self.runtime, pwd.getpwnam(user).pw_uid, -1)
            command = ["runuser", "-u", user, "--"] + command
        self.log = open(os.path.join(self.runtime, "sway.log"), "wb")
        self.sway = subprocess.Popen(command, env=environment, stdout=self.log, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL, start_new_session=True)
        self.saved = {name: os.environ.get(name) for name in ENVIRONMENT_NAMES}
        try:
            def sockets():
                if self.sway.poll() is not None:
                    raise AssertionError("sway ended at once: " + self.sway_log())
                displays = [path for path in glob.glob(os.path.join(self.runtime, "wayland-*"))
                            if not path.endswith(".lock")]
                ipc = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
                return (displays[0], ipc[0]) if displays and ipc else None

            display, ipc = wait_until(sockets, "sway's sockets")
            os.environ["WAYLAND_DISPLAY"] = os.path.basename(display)
            os.environ["XDG_RUNTIME_DIR"] = self.runtime
            os.environ["SWAYSOCK"] = ipc
            os.environ.pop("DISPLAY", None)
            wait_until(lambda: self.swaymsg("output", OUTPUT, "mode", "%dx%d" % (SCREEN_WIDTH, SCREEN_HEIGHT),
                                            check=False).returncode == 0, "sway to take commands")
            wait_until(lambda: screenshot((0, 0, SCREEN_WIDTH, SCREEN_HEIGHT)).size == (SCREEN_WIDTH, SCREEN_HEIGHT),
                       "the output at 1920x1080")
        except BaseException:
            self.close()
            raise

    def sway_log(self):
        with open(os.path.join(self.runtime, "sway.log"), "rb") as file:
            return file.read().decode(errors="replace")[-2000:]

    def swaymsg(self, *arguments, check=True):
        return subprocess.run(["swaymsg"] + list(arguments), capture_output=True, text=True, check=check)

    def close(self):
        if self.sway.poll() is None:
            os.killpg(self.sway.pid, signal.SIGTERM)
            try:
                self.sway.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.sway.pid, signal.SIGKILL)
                self.sway.wait()
        self.log.close()
        for name, value in self.saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        shutil.rmtree(self.runtime, ignore_errors=True)


_module_sessions = {}


def _close_module_sessions():
    while _module_sessions:
        _, session = _module_sessions.popitem()
        session.close()


def module_session(kind=None):
    """The module's session of kind (a class whose instances start a session
    and whose close() ends it; PrivateWaylandSession by default), started by
    the first case that asks and closed when the module's cases are done."""
    kind = kind or PrivateWaylandSession
    if kind not in _module_sessions:
        if not _module_sessions:
            unittest.addModuleCleanup(_close_module_sessions)
        _module_sessions[kind] = kind()
    return _module_sessions[kind]


class WaylandSessionCase(unittest.TestCase):
    """Cases on their module's private sway."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.session = module_session()


def screenshot(rect, cursor=False):
    """The output's pixels in rect (left, top, width, height), taken by grim."""
    left, top, width, height = rect
    command = ["grim", "-g", "%d,%d %dx%d" % (left, top, width, height)]
    if cursor:
        command.append("-c")
    png = subprocess.run(command + ["-"], check=True, capture_output=True).stdout
    return Image.open(io.BytesIO(png)).convert("RGB")


class VirtualPointer:
    """The tests' mouse on the session."""

    def __init__(self):
        self.process = subprocess.Popen([POINTER, str(SCREEN_WIDTH), str(SCREEN_HEIGHT)], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)

    def _command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if answer != "done":
            raise AssertionError("the pointer said %r to %r" % (answer, line))

    def move(self, x, y):
        self._command("move %d %d" % (x, y))

    def press(self, button="left"):
        self._command("press " + button)

    def release(self, button="left"):
        self._command("release " + button)

    def click(self, x, y, button="left"):
        self.move(x, y)
        self.press(button)
        self.release(button)

    def close(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write("quit\n")
                self.process.stdin.close()
                self.process.wait(timeout=10)
            except (BrokenPipeError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()


def wtype(text):
    """Types text into the focused client. A call may lose its first key, so
    the text should start with one that does not matter (a space)."""
    subprocess.run(["wtype", text], check=True, capture_output=True)


def wait_for_new_windows(session, count, timeout=TIMEOUT):
    """Waits until sway shows count windows (views) and answers their nodes."""

    def views():
        tree = json.loads(session.swaymsg("-t", "get_tree").stdout)
        found = []
        stack = [tree]
        while stack:
            node = stack.pop()
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                found.append(node)
            stack.extend(node.get("nodes", []) + node.get("floating_nodes", []))
        return found if len(found) >= count else None

    return wait_until(views, "%d windows" % count, timeout)
