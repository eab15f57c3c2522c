"""vistrel with no arguments on a headless mutter (no layer shell): after
the portal's dialog, the area picker covers the monitor with its still, and
a drag over it gives the area in the monitor's coordinates; a click gives
none and leaves the picker up. SIGTERM then ends the program with status 0
and the settings saved around the area."""

import os
import signal
import subprocess
import sys
import threading

from portal_session import INPUT, SCREEN_HEIGHT, SCREEN_WIDTH, PortalCase, answer_dialog
from x_display import TIMEOUT, wait_until

DRAG = os.path.join(os.path.dirname(INPUT), "mutter_drag.py")


class PickerTest(PortalCase):
    def start_window(self):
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

    def drag(self, x0, y0, x1, y1):
        subprocess.run([sys.executable, DRAG, str(x0), str(y0), str(x1), str(y1)], check=True, capture_output=True,
                       timeout=TIMEOUT, **self.session.popen_options())

    def test_a_drag_on_the_picker_gives_the_area(self):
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
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(timeout=TIMEOUT), 0, process.stderr.read())
        with open(os.path.join(self.settings_home, "vistrel", "vistrel.ini")) as file:
            settings = file.read()
        # The frame elsewhere comes around the area: 6 pixels of border, 40 of bar.
        self.assertIn("wnd_r=294 194 946 726", settings)
