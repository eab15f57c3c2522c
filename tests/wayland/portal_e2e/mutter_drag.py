"""A drag with the left button held, through a mutter session's remote
desktop, run as the session's user on its bus:

    python3 mutter_drag.py X0 Y0 X1 Y1
"""

import sys
import time

from mutter_input import BUTTON_LEFT, RemoteDesktop

STEPS = 8


def main(arguments):
    x0, y0, x1, y1 = (int(value) for value in arguments)
    desktop = RemoteDesktop()
    desktop.session_call("NotifyPointerMotionRelative", "(dd)", -10000.0, -10000.0)
    desktop.session_call("NotifyPointerMotionRelative", "(dd)", float(x0), float(y0))
    time.sleep(0.05)
    desktop.session_call("NotifyPointerButton", "(ib)", BUTTON_LEFT, True)
    time.sleep(0.05)
    for _ in range(STEPS):
        desktop.session_call("NotifyPointerMotionRelative", "(dd)", (x1 - x0) / STEPS, (y1 - y0) / STEPS)
        time.sleep(0.02)
    desktop.session_call("NotifyPointerButton", "(ib)", BUTTON_LEFT, False)
    time.sleep(0.05)
    desktop.close()


if __name__ == "__main__":
    main(sys.argv[1:])
