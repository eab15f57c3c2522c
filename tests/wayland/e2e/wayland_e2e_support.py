"""What the Wayland end-to-end cases share: the module's headless sway, the
scene program showing the tests' pictures as a layer surface, a terminal,
and vistrel record started and stopped as a user or a script would.

The programs' paths come from the VISTREL_* variables that ctest sets."""

import os
import shutil
import subprocess
import tempfile

from recorded_frames import RecorderProcess, SceneProcess, run_recorder
from wayland_session import WaylandSessionCase, wait_for_new_windows

PROGRAM = os.environ.get("VISTREL_PROGRAM", "")
SCENE = os.environ.get("VISTREL_WAYLAND_SCENE", "")


class Scene(SceneProcess):
    """The scene program at rect (left, top, width, height) on the output."""

    def __init__(self, rect):
        super().__init__([SCENE] + [str(value) for value in rect], rect)


class Recording(RecorderProcess):
    def __init__(self, arguments, **popen):
        super().__init__(PROGRAM, arguments, **popen)


def record(arguments, **options):
    """Runs vistrel record to its end; answers (status, stdout, stderr)."""
    return run_recorder(PROGRAM, arguments, **options)


class SessionCase(WaylandSessionCase):
    """Every case gets a scratch folder and stops whatever it started."""

    def setUp(self):
        if not PROGRAM or not SCENE:
            self.skipTest("VISTREL_PROGRAM and VISTREL_WAYLAND_SCENE are not set (run through ctest)")
        self.folder = tempfile.mkdtemp(prefix="vistrel-wayland-e2e-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def scene(self, rect):
        scene = Scene(rect)
        self.addCleanup(scene.close)
        return scene

    def recording(self, arguments, **popen):
        recording = Recording(arguments, **popen)
        self.addCleanup(recording.kill)
        return recording

    def terminal(self):
        """foot, running a shell, tiled over the whole output and focused."""
        if shutil.which("foot") is None:
            self.skipTest("foot is not installed (scripts/setup installs it)")
        process = subprocess.Popen(["foot", "--override=font=monospace:size=14", "sh"], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, env=dict(os.environ, PS1="$ ", HOME=self.folder))
        self.addCleanup(lambda: (process.kill(), process.wait()))
        wait_for_new_windows(self.session, 1)
        return process
