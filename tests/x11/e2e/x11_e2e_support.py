"""What the native end-to-end cases share: an Xvfb server (with openbox) of
the module's own, so that ctest alone runs them without a display; the scene
program showing pictures the test makes; vistrel record started and stopped
as a user or a script would; screenshots and the comparisons to five bits
(GIF) and sixteen bits (.vrl) per pixel.

The programs' paths come from the VISTREL_X11_* variables that ctest sets."""

import os
import shutil
import tempfile

from picture_comparison import differing_box, differing_box_16
from recorded_frames import (LOAD_SLACK_MS, PALETTE, RecorderProcess, SceneProcess, area_argument, file_size,
                             gif_frames, run_recorder, stream_frame_image, stream_frames, test_picture, to_16_bits)
from x_display import (SCREEN_HEIGHT, SCREEN_WIDTH, TIMEOUT, PrivateDisplayCase, park_pointer, screenshot,
                       wait_until, xdotool)

PROGRAM = os.environ.get("VISTREL_X11_PROGRAM", "")
SCENE = os.environ.get("VISTREL_X11_SCENE", "")

class Scene(SceneProcess):
    """The scene program at rect (left, top, width, height)."""

    def __init__(self, rect, square_cursor=False):
        left, top, width, height = rect
        command = [SCENE, str(left), str(top), str(width), str(height)]
        if square_cursor:
            command.append("--square-cursor")
        super().__init__(command, rect)


class Recording(RecorderProcess):
    """vistrel record running in the background; output is text."""

    def __init__(self, arguments, **popen):
        super().__init__(PROGRAM, arguments, **popen)


def record(arguments, timeout=TIMEOUT * 2):
    """Runs vistrel record to its end; answers (status, stdout, stderr)."""
    return run_recorder(PROGRAM, arguments, timeout)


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

