"""Input for a mutter session through its remote desktop D-Bus interface,
run as the session's user on its bus:

    python3 mutter_input.py click X Y     the left button at (X, Y)
    python3 mutter_input.py type TEXT     the text's keys ("\\n" is Return)
"""

import sys
import time

from gi.repository import Gio, GLib

NAME = "org.gnome.Mutter.RemoteDesktop"
BUTTON_LEFT = 0x110  # the kernel's BTN_LEFT
KEYSYM_RETURN = 0xFF0D


class RemoteDesktop:
    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.session = self.call("/org/gnome/Mutter/RemoteDesktop", NAME, "CreateSession").unpack()[0]
        self.session_call("Start")

    def call(self, path, interface, method, parameters=None):
        return self.bus.call_sync(NAME, path, interface, method, parameters, None, Gio.DBusCallFlags.NONE, 10000,
                                  None)

    def session_call(self, method, signature=None, *values):
        parameters = GLib.Variant(signature, values) if signature else None
        return self.call(self.session, NAME + ".Session", method, parameters)

    def click(self, x, y):
        # Pushed into the top-left corner first, relative moves from there
        # land where they are meant to.
        self.session_call("NotifyPointerMotionRelative", "(dd)", -10000.0, -10000.0)
        self.session_call("NotifyPointerMotionRelative", "(dd)", float(x), float(y))
        for pressed in (True, False):
            self.session_call("NotifyPointerButton", "(ib)", BUTTON_LEFT, pressed)
            time.sleep(0.05)

    def type(self, text):
        for character in text:
            keysym = KEYSYM_RETURN if character == "\n" else ord(character)
            for pressed in (True, False):
                self.session_call("NotifyKeyboardKeysym", "(ub)", keysym, pressed)
            time.sleep(0.01)

    def close(self):
        self.session_call("Stop")


def main(arguments):
    desktop = RemoteDesktop()
    if arguments[0] == "click":
        desktop.click(int(arguments[1]), int(arguments[2]))
    else:
        desktop.type(arguments[1].replace("\\n", "\n"))
    desktop.close()


if __name__ == "__main__":
    main(sys.argv[1:])
