"""The recorder's frame on sway: a layer surface whose hole lets clicks
through to the surface below, dragged by its bar; and a recording through
it, whose area follows the frame when it is dragged."""

import os
import subprocess
import threading
import time
import unittest

from gif_decoding import read_gif
from picture_comparison import differing_box
from recorded_frames import test_picture
from wayland_e2e_support import PROGRAM, SessionCase
from wayland_session import SCREEN_WIDTH, VirtualPointer, screenshot, wait_until

SCENE_RECT = (40, 40, 1100, 760)


class FrameProcess:
    """vistrel with its frame, telling its geometry on standard output; its
    settings file in folder, naming last_file as the last one recorded."""

    def __init__(self, folder, last_file=""):
        os.makedirs(os.path.join(folder, "vistrel"), exist_ok=True)
        with open(os.path.join(folder, "vistrel", "vistrel.ini"), "w") as settings:
            settings.write("[vistrel]\nlastfn=%s\n" % last_file)
        environment = dict(os.environ, VISTREL_FRAME_GEOMETRY="1", XDG_CONFIG_HOME=folder, HOME=folder)
        self.errors = open(os.path.join(folder, "vistrel.err"), "w")
        self.process = subprocess.Popen([PROGRAM], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=self.errors, text=True, env=environment)
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            if line.startswith("frame "):
                self.lines.append(line.split())

    def geometry(self):
        """The last geometry told: the frame, the hole and the buttons' centres."""
        if not self.lines:
            return None
        words = self.lines[-1]
        numbers = {}
        for name, count in (("frame", 4), ("hole", 4), ("record", 2), ("stop", 2), ("close", 2)):
            at = words.index(name)
            numbers[name] = tuple(int(w) for w in words[at + 1:at + 1 + count])
        return numbers

    def settled_geometry(self):
        """Once the bar's buttons have their places (below the hole)."""
        def ready():
            g = self.geometry()
            return g if g and g["record"][1] > g["hole"][1] + g["hole"][3] else None
        return wait_until(ready, "the frame's layout")

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.errors.close()


class WindowTest(SessionCase):
    def frame(self, last_file=""):
        frame = FrameProcess(self.folder, last_file)
        self.addCleanup(frame.close)
        return frame

    def pointer(self):
        pointer = VirtualPointer()
        self.addCleanup(pointer.close)
        return pointer

    def clicks(self, scene):
        scene.process.stdin.write(b"clicks\n")
        scene.process.stdin.flush()
        words = scene.process.stdout.readline().split()
        return int(words[1]), int(words[2]), int(words[3])

    def drag(self, pointer, start, offset, steps=8):
        x, y = start
        pointer.move(x, y)
        pointer.press()
        for step in range(1, steps + 1):
            pointer.move(x + offset[0] * step // steps, y + offset[1] * step // steps)
            time.sleep(0.03)
        pointer.release()

    def test_hole_clicks_reach_the_surface_below_and_the_bar_drags_the_frame(self):
        # The pointer first, so that the scene's seat has one when it asks.
        pointer = self.pointer()
        pointer.move(1900, 1000)
        scene = self.scene(SCENE_RECT)
        scene.show_number(1)
        self.assertEqual(self.clicks(scene)[0], 0)
        frame = self.frame()
        geometry = frame.settled_geometry()
        hole = geometry["hole"]
        # A click in the hole reaches the scene; one on the border does not.
        pointer.click(hole[0] + 50, hole[1] + 60)
        count, x, y = self.clicks(scene)
        self.assertEqual((count, x, y), (1, hole[0] + 50 - SCENE_RECT[0], hole[1] + 60 - SCENE_RECT[1]))
        pointer.click(hole[0] - 3, hole[1] + 60)
        self.assertEqual(self.clicks(scene)[0], 1)

        left, top, width, height = geometry["frame"]
        bar_spot = (left + width * 3 // 4, top + height - 12)
        self.drag(pointer, bar_spot, (150, 80))
        moved = wait_until(lambda: frame.geometry()["frame"][:2] == (left + 150, top + 80) and frame.geometry(),
                           "the frame to follow the drag")
        self.assertEqual(moved["frame"][2:], (width, height))
        # The hole's new place lets clicks through, and is see-through.
        new_hole = moved["hole"]
        pointer.click(new_hole[0] + 20, new_hole[1] + 20)
        self.assertEqual(self.clicks(scene)[0], 2)
        picture = test_picture(1, SCENE_RECT[2], SCENE_RECT[3])
        inside = (new_hole[0] - SCENE_RECT[0] + 40, new_hole[1] - SCENE_RECT[1] + 40, 200, 150)
        seen = screenshot((new_hole[0] + 40, new_hole[1] + 40, 200, 150))
        expected = picture.crop((inside[0], inside[1], inside[0] + 200, inside[1] + 150))
        self.assertIsNone(differing_box(seen, expected))

    def test_a_recording_follows_the_frame_when_its_bar_is_dragged(self):
        pointer = self.pointer()
        pointer.move(1900, 1000)
        scene = self.scene(SCENE_RECT)
        scene.show_number(2)
        path = self.path("through-the-frame.gif")
        frame = self.frame(path)
        geometry = frame.settled_geometry()
        pointer.click(*geometry["record"])
        # The chooser starts at the last file, which the settings name, and
        # fills the output (sway tiles it): its Save button is at the top
        # right, clear of the scene and the frame, which lie above it.
        time.sleep(1.0)
        pointer.click(SCREEN_WIDTH - 48, 22)
        wait_until(lambda: os.path.exists(path), "the recording to start", timeout=60)
        # The countdown of 3 seconds, then frames.
        time.sleep(3.8)
        left, top, width, height = geometry["frame"]
        self.drag(pointer, (left + width * 3 // 4, top + height - 12), (120, 60))
        moved = wait_until(lambda: frame.geometry()["frame"][:2] == (left + 120, top + 60) and frame.geometry(),
                           "the frame to follow the drag")
        scene.show_number(3)
        time.sleep(1.0)
        hole = moved["hole"]
        last = screenshot(hole)
        pointer.click(*moved["stop"])
        wait_until(lambda: read_gif(path, partial=True).complete,
                   "the file to be finished")
        gif = read_gif(path)
        self.assertIsNone(differing_box(gif.frames[-1].canvas, last), "the last frame is the moved hole")
        picture = test_picture(3, SCENE_RECT[2], SCENE_RECT[3])
        expected = picture.crop((hole[0] - SCENE_RECT[0], hole[1] - SCENE_RECT[1], hole[0] - SCENE_RECT[0] + hole[2],
                                 hole[1] - SCENE_RECT[1] + hole[3]))
        self.assertIsNone(differing_box(last, expected), "the hole shows the scene")
        # Before the drag, the hole's first place.
        first = geometry["hole"]
        before = test_picture(2, SCENE_RECT[2], SCENE_RECT[3]).crop(
            (first[0] - SCENE_RECT[0], first[1] - SCENE_RECT[1], first[0] - SCENE_RECT[0] + first[2],
             first[1] - SCENE_RECT[1] + first[3]))
        self.assertIsNone(differing_box(gif.frames[0].canvas, before), "the first frame is the first place")


if __name__ == "__main__":
    unittest.main()
