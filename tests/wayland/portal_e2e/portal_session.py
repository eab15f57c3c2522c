"""What the portal's end-to-end cases share: a headless mutter of the
module's own, with PipeWire, WirePlumber and the GNOME desktop portal,
inside a session bus of its own, run as an unprivileged user when the tests
run as root (the session bus takes only its own user, and mutter's session
wants one); screenshots through mutter's own screen cast; clicks and keys
through its remote desktop; the portal's dialog answered; vistrel record
run as that user.

The programs' paths come from the VISTREL_* variables that ctest sets."""

import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

from recorded_frames import RecorderProcess, run_recorder
from wayland_session import module_session, session_user
from x_display import TIMEOUT, wait_until

PROGRAM = os.environ.get("VISTREL_PROGRAM", "")
SHOT = os.environ.get("VISTREL_MUTTER_SHOT", "")
SESSION_SCRIPT = os.environ.get("VISTREL_PORTAL_SESSION", "")
INPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mutter_input.py")
SCREEN_WIDTH, SCREEN_HEIGHT = 1920, 1080
DISPLAY = "vistrel-mutter"
NEEDED = ("mutter", "pipewire", "wireplumber", "dbus-run-session", "/usr/libexec/xdg-desktop-portal",
          "/usr/libexec/xdg-desktop-portal-gnome")

# The portal's "Screen Share" dialog, centred on the 1920 x 1080 monitor:
# the monitor's row (white once drawn), and the header's buttons.
DIALOG_ROW = (1121, 564)
SHARE_BUTTON = (1172, 411)
SHARE_BUTTON_FILL = (1140, 402)  # beside its caption
CANCEL_BUTTON = (749, 411)


class MutterSession:
    def __init__(self):
        for program in NEEDED:
            if shutil.which(program) is None:
                raise unittest.SkipTest(program + " is not installed (scripts/setup installs it)")
        user = session_user()
        self.runtime = tempfile.mkdtemp(prefix="vistrel-portal-")
        os.chmod(self.runtime, 0o700)
        self.as_user = {}
        if user is not None:
            entry = pwd.getpwnam(user)
            os.chown(self.runtime, entry.pw_uid, entry.pw_gid)
            self.as_user = {"user": entry.pw_uid, "group": entry.pw_gid, "extra_groups": []}
            self.owner = (entry.pw_uid, entry.pw_gid)
        else:
            self.owner = None
        self.environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "XDG_RUNTIME_DIR": self.runtime,
                            "HOME": self.runtime, "LANG": "C.UTF-8"}
        # A sanitized build's programs keep the options ctest gives them.
        self.environment.update({name: value for name, value in os.environ.items() if name.endswith("SAN_OPTIONS")})
        self.log = open(os.path.join(self.runtime, "session.log"), "wb")
        self.process = subprocess.Popen(["dbus-run-session", "--", SESSION_SCRIPT], env=self.environment,
                                        stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                        start_new_session=True, **self.as_user)
        try:
            address_file = os.path.join(self.runtime, "bus-address")

            def address():
                if self.process.poll() is not None:
                    raise AssertionError("the mutter session ended at once: " + self.session_log())
                if not os.path.exists(address_file):
                    return None
                with open(address_file) as file:
                    return file.read().strip() or None

            self.environment["DBUS_SESSION_BUS_ADDRESS"] = wait_until(address, "the mutter session's bus")
            self.environment["WAYLAND_DISPLAY"] = DISPLAY
            wait_until(lambda: self.try_screenshot((0, 0, 8, 8)) is not None, "mutter's first screenshot")
        except BaseException:
            self.close()
            raise

    def session_log(self):
        with open(os.path.join(self.runtime, "session.log"), "rb") as file:
            return file.read().decode(errors="replace")[-3000:]

    def end_compositor(self):
        """Ends mutter, as a desktop's end or a crash would."""
        with open(os.path.join(self.runtime, "mutter.pid")) as file:
            os.kill(int(file.read()), signal.SIGKILL)

    def give(self, path):
        """Lets the session's user write path (a folder of ours)."""
        if self.owner is not None:
            os.chown(path, *self.owner)

    def popen_options(self, environment=None):
        merged = dict(self.environment)
        merged.update(environment or {})
        return dict(env=merged, **self.as_user)

    def try_screenshot(self, rect):
        left, top, width, height = rect
        path = os.path.join(self.runtime, "shot.ppm")
        result = subprocess.run([SHOT, str(left), str(top), str(width), str(height), path], capture_output=True,
                                timeout=TIMEOUT, **self.popen_options())
        if result.returncode != 0:
            return None
        with Image.open(path) as image:
            return image.convert("RGB")

    def screenshot(self, rect):
        """The monitor's pixels in rect (left, top, width, height)."""
        return wait_until(lambda: self.try_screenshot(rect), "a screenshot of mutter")

    def input(self, *arguments):
        subprocess.run([sys.executable, INPUT] + [str(a) for a in arguments], check=True, capture_output=True,
                       timeout=TIMEOUT, **self.popen_options())

    def start(self, command, environment=None):
        return subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, **self.popen_options(environment))

    def close(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


def pixel(session, point):
    return session.screenshot((point[0], point[1], 1, 1)).getpixel((0, 0))


def answer_dialog(session, share):
    """Waits for the portal's dialog, then shares the monitor or cancels.
    A click may be lost (the first one of a session may only focus the
    dialog), so each is repeated until what it does shows."""

    def dialog_shown():
        return min(pixel(session, DIALOG_ROW)) >= 200

    def share_enabled():
        # A strong blue once the monitor is chosen.
        return pixel(session, SHARE_BUTTON_FILL)[0] < 100

    def until(condition, what, attempts=5):
        """Yields (for another click) until condition holds."""
        for attempt in range(attempts):
            try:
                return wait_until(condition, what, timeout=0.5 if attempt == 0 else 3)
            except AssertionError:
                yield
        raise AssertionError("gave up waiting for " + what)

    wait_until(dialog_shown, "the portal's dialog")
    if share:
        # The dialog may come with the monitor chosen already; a click on
        # its row toggles it.
        for _ in until(share_enabled, "the dialog's Share button to be enabled"):
            session.input("click", *DIALOG_ROW)
    button = SHARE_BUTTON if share else CANCEL_BUTTON
    session.input("click", *button)
    for _ in until(lambda: not dialog_shown(), "the dialog to close"):
        session.input("click", *button)


class PortalCase(unittest.TestCase):
    """Cases on their module's private mutter, each with a scratch folder
    (the session's user's) that holds its files and its settings."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if not PROGRAM or not SHOT or not SESSION_SCRIPT:
            raise unittest.SkipTest("VISTREL_PROGRAM, VISTREL_MUTTER_SHOT and VISTREL_PORTAL_SESSION are not set "
                                    "(run through ctest)")
        cls.session = module_session(MutterSession)

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vistrel-portal-e2e-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.session.give(self.folder)
        self.settings_home = self.fresh_settings()

    def fresh_settings(self):
        """A settings folder with no portal token in it yet."""
        home = tempfile.mkdtemp(dir=self.folder)
        self.session.give(home)
        return home

    def path(self, name):
        return os.path.join(self.folder, name)

    def recording(self, arguments, settings_home=None):
        recording = RecorderProcess(PROGRAM, arguments, **self.session.popen_options(
            {"XDG_CONFIG_HOME": settings_home or self.settings_home}))
        self.addCleanup(recording.kill)
        return recording

    def record(self, arguments, settings_home=None):
        return run_recorder(PROGRAM, arguments, **self.session.popen_options(
            {"XDG_CONFIG_HOME": settings_home or self.settings_home}))

    def token(self, settings_home=None):
        path = os.path.join(settings_home or self.settings_home, "vistrel", "vistrel.ini")
        if not os.path.exists(path):
            return None
        with open(path) as file:
            for line in file:
                if line.startswith("portaltoken="):
                    return line.strip().split("=", 1)[1]
        return None
