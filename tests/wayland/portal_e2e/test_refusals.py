"""What vistrel record says when the portal cannot serve, with no desktop
needed: a session bus on which no portal can start, no session bus at
all, and a monitor named where the portal's dialog chooses it. Each ends
with status 1, one sentence and no file."""

import os
import shutil
import subprocess
import tempfile
import unittest

from portal_session import PROGRAM
from recorded_frames import run_recorder

# A session bus that activates nothing: no service folders.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class RefusalTest(unittest.TestCase):
    def setUp(self):
        if not PROGRAM:
            self.skipTest("VISTREL_PROGRAM is not set (run through ctest)")
        self.folder = tempfile.mkdtemp(prefix="vistrel-portal-refusals-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.environment = dict(os.environ, XDG_CONFIG_HOME=self.folder, WAYLAND_DISPLAY="vistrel-nowhere")
        self.environment.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.environment.pop("DISPLAY", None)

    def check_refused(self, command, sentence):
        path = os.path.join(self.folder, "refused.gif")
        result = subprocess.run(command + ["record", "--backend", "portal", "--area", "64x64+0+0", path],
                                capture_output=True, text=True, timeout=60, env=self.environment,
                                stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(sentence, result.stderr)
        said = [line for line in result.stderr.splitlines() if line.startswith("vistrel")]
        self.assertEqual(len(said), 1, result.stderr)
        self.assertFalse(os.path.exists(path))

    def test_a_bus_without_a_portal(self):
        if shutil.which("dbus-run-session") is None:
            self.skipTest("dbus-run-session is not installed (scripts/setup installs it)")
        config = os.path.join(self.folder, "bus.conf")
        with open(config, "w") as file:
            file.write(BUS_CONFIG % self.folder)
        self.check_refused(["dbus-run-session", "--config-file=" + config, "--", PROGRAM],
                           "no desktop portal (xdg-desktop-portal) answers on the session bus")

    def test_no_session_bus(self):
        self.environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.folder, "no-bus")
        self.check_refused([PROGRAM], "there is no D-Bus session bus")

    def test_a_named_monitor(self):
        status, out, err = run_recorder(PROGRAM, ["--backend", "portal", "--output", "Meta-0", "--area", "64x64+0+0",
                                                  os.path.join(self.folder, "named.gif")], env=self.environment)
        self.assertEqual(status, 1)
        self.assertIn("the monitor is chosen in the desktop's own dialog; record without --output", err)


if __name__ == "__main__":
    unittest.main()
