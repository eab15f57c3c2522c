"""Clicks at points of a mutter session through its remote desktop D-Bus
interface: python3 mutter_pointer.py X Y [X Y ...], each point clicked in
turn with the left button. Runs as the session's user, on its bus."""

import sys
import time

from gi.repository import Gio, GLib

NAME = "org.gnome.Mutter.RemoteDesktop"
BUTTON_LEFT = 0x110  # the kernel's BTN_LEFT


def main(arguments):
    points = [(float(arguments[i]), float(arguments[i + 1])) for i in range(0, len(arguments) - 1, 2)]
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(path, interface, method, parameters=None):
        return bus.call_sync(NAME, path, interface, method, parameters, None, Gio.DBusCallFlags.NONE, 10000, None)

    session = call("/org/gnome/Mutter/RemoteDesktop", NAME, "CreateSession").unpack()[0]
    interface = NAME + ".Session"
    call(session, interface, "Start")
    x, y = 0.0, 0.0
    # Pushed into the top-left corner first: relative moves from there land
    # where they are meant to.
    call(session, interface, "NotifyPointerMotionRelative", GLib.Variant("(dd)", (-10000.0, -10000.0)))
    for target_x, target_y in points:
        call(session, interface, "NotifyPointerMotionRelative", GLib.Variant("(dd)", (target_x - x, target_y - y)))
        x, y = target_x, target_y
        for pressed in (True, False):
            call(session, interface, "NotifyPointerButton", GLib.Variant("(ib)", (BUTTON_LEFT, pressed)))
            time.sleep(0.05)
    call(session, interface, "Stop")


if __name__ == "__main__":
    main(sys.argv[1:])
