#!/bin/sh
# Runs inside dbus-run-session as the session's user: a headless mutter
# with one virtual monitor, PipeWire, WirePlumber and the desktop portal
# with its GNOME backend, in the order they need each other. Writes the
# bus's address to $XDG_RUNTIME_DIR/bus-address once all is started (and
# mutter's process id to mutter.pid), and
# ends them all when it gets SIGTERM.
set -u
display=vistrel-mutter
dbus-update-activation-environment WAYLAND_DISPLAY=$display XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland \
  XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" HOME="$HOME"
export WAYLAND_DISPLAY=$display XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland
pipewire &
pids=$!
while [ ! -S "$XDG_RUNTIME_DIR/pipewire-0" ]; do sleep 0.02; done
wireplumber &
pids="$pids $!"
mutter --headless --virtual-monitor 1920x1080 --wayland --no-x11 --wayland-display $display &
pids="$pids $!"
echo $! > "$XDG_RUNTIME_DIR/mutter.pid"
while [ ! -S "$XDG_RUNTIME_DIR/$display" ]; do sleep 0.02; done
/usr/libexec/xdg-desktop-portal-gnome &
pids="$pids $!"
/usr/libexec/xdg-desktop-portal &
pids="$pids $!"
trap 'kill $pids 2>/dev/null; wait; exit 0' TERM INT
echo "$DBUS_SESSION_BUS_ADDRESS" > "$XDG_RUNTIME_DIR/bus-address.part"
mv "$XDG_RUNTIME_DIR/bus-address.part" "$XDG_RUNTIME_DIR/bus-address"
wait
