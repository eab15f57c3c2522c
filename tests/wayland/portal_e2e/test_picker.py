"""vistrel with no arguments on a headless mutter (no layer shell): after
the portal's dialog, the area picker covers the monitor with its still, and
a drag over it gives the area in the monitor's coordinates (a click gives
none and leaves the picker up); Record in the small window then records
that area, and SIGTERM finishes the file and ends the program with status 0,
the settings saved around the area."""

import os
import signal
import subprocess
import sys
import threading
import time

from PIL import Image

from test_portal import strongly_differing_box
from portal_session import INPUT, SCREEN_HEIGHT, SCREEN_WIDTH, PortalCase, answer_dialog
from x_display import TIMEOUT, wait_until

DRAG = os.path.join(os.path.dirname(INPUT), "mutter_drag.py")


class PickerTest(PortalCase):
    def start_window(self):
        # The chooser opens in the home folder, the session's.
        self.output = os.path.join(self.session.runtime, "picked.gif")
        self.addCleanup(lambda: os.path.exists(self.output) and os.remove(self.output))
        folder = os.path.join(self.settings_home, "vistrel")
        os.makedirs(folder)
        with open(os.path.join(folder, "vistrel.ini"), "w") as settings:
            settings.write("[vistrel]\nlastfn=%s\n" % self.output)
        self.session.give(folder)
        self.session.give(os.path.join(folder, "vistrel.ini"))
        process = subprocess.Popen([os.environ["VISTREL_PROGRAM"]], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True, **self.session.popen_options(
                                       {"XDG_CONFIG_HOME": self.settings_home, "VISTREL_FRAME_GEOMETRY": "1"}))

        def stop():
            if process.poll() is None:
                process.kill()
            process.wait()

        self.addCleanup(stop)
        self.lines = []
        reader = threading.Thread(target=lambda: self.lines.extend(iter(process.stdout.readline, "")), daemon=True)
        reader.start()
        return process

    def said(self, prefix):
        """The last such line's words, or None."""
        return next((line.split()[1:] for line in reversed(list(self.lines)) if line.startswith(prefix + " ")),
                    None)

    def click_until(self, box, point, done, attempts=5):
        """Clicks point until done() holds; answers box() then."""
        for _ in range(attempts):
            self.session.input("click", *point)
            try:
                wait_until(done, "a click's effect", timeout=3)
                return box()
            except AssertionError:
                pass
        return None

    def drag(self, x0, y0, x1, y1):
        subprocess.run([sys.executable, DRAG, str(x0), str(y0), str(x1), str(y1)], check=True, capture_output=True,
                       timeout=TIMEOUT, **self.session.popen_options())

    def test_a_drag_on_the_picker_records_that_area(self):
        before = self.session.screenshot((0, 0, SCREEN_WIDTH, SCREEN_HEIGHT))
        process = self.start_window()
        answer_dialog(self.session, share=True)
        full = [str(SCREEN_WIDTH), str(SCREEN_HEIGHT)]
        wait_until(lambda: self.said("picker") == full, "the picker full screen")
        # The picker is up once the whole monitor shows its dimmed still.
        corner = before.getpixel((SCREEN_WIDTH - 5, SCREEN_HEIGHT - 5))
        wait_until(lambda: self.session.screenshot((SCREEN_WIDTH - 5, SCREEN_HEIGHT - 5, 1, 1)).getpixel((0, 0)) !=
                   corner, "the picker's dimmed still")
        # A click is no area: the picker waits on.
        self.session.input("click", 500, 500)
        # Dragged up and to the left: the same rectangle.
        self.drag(940, 680, 300, 200)
        self.assertEqual(wait_until(lambda: self.said("area"), "the picked area"), ["300", "200", "640", "480"])
        # The small window, wherever mutter put it, is what differs from the
        # desktop before; its Record button is the first at its bottom left.
        def window_box():
            shot = self.session.screenshot((0, 0, SCREEN_WIDTH, SCREEN_HEIGHT))
            return strongly_differing_box(shot, before, threshold=48)

        left, _, _, bottom = wait_until(window_box, "the small window")
        # Record, then the chooser's Save at its top right (it starts at the
        # last file); a click may be lost, so each until what it does shows.
        chooser = wait_until(lambda: self.click_until(window_box, (left + 50, bottom - 26),
                                                      lambda: window_box()[3] > bottom + 100), "the chooser")
        _, top, right, _ = chooser
        self.click_until(window_box, (right - 49, top + 22), lambda: os.path.exists(self.output))
        wait_until(lambda: os.path.exists(self.output), "the recording to start", timeout=5)
        # The countdown of 3 seconds, then about a second of frames; SIGTERM
        # stops the recording and finishes its file.
        time.sleep(4.5)
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=TIMEOUT), 0, process.stderr.read())
        with Image.open(self.output) as gif:
            self.assertEqual(gif.size, (640, 480))
            self.assertGreaterEqual(gif.n_frames, 2)
        with open(os.path.join(self.settings_home, "vistrel", "vistrel.ini")) as file:
            settings = file.read()
        # The frame elsewhere comes around the area: 6 pixels of border, 40 of bar.
        self.assertIn("wnd_r=294 194 946 726", settings)
