#!/usr/bin/env bash
# Makes docs/native-window.png: the native recorder's window over an xterm
# showing a manual page, so the page reads through the see-through capture
# area, on a private 1024 x 640 Xvfb display with openbox. The picture is
# cropped to the window and a margin around it and stored as a palette PNG.
#
# usage: tools/screenshots/native_window.sh [NATIVE_BUILD_DIR [OUTPUT_PNG]]
#   NATIVE_BUILD_DIR defaults to $VISTREL_BUILD_ROOT/native, or build/native;
#   OUTPUT_PNG to docs/native-window.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-${VISTREL_BUILD_ROOT:-$root/build}/native}")
output=$(realpath -m "${2:-$root/docs/native-window.png}")
[ -x "$build/vistrel" ] || { echo "native_window: build $build/vistrel first (scripts/build native)" >&2; exit 1; }
for tool in Xvfb openbox xterm xdotool xprop import man; do
  command -v "$tool" >/dev/null || { echo "native_window: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
magick=$(command -v magick || command -v convert-im6.q16 || command -v convert)
source "$root/scripts/lib.sh"

start_display 1024x640x24
xsetroot -solid '#3a6ea5'
openbox >/dev/null 2>&1 &
openbox_pid=$!
work=$(mktemp -d)
xterm_pid=
recorder_pid=
cleanup() {
  [ -n "$recorder_pid" ] && kill "$recorder_pid" 2>/dev/null || true
  [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null || true
  kill "$openbox_pid" 2>/dev/null || true
  kill "$display_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done

# The window's rectangle on the screen with its frame (left top right
# bottom, as "wnd_r" stores it) and the xterm beneath, a little larger than
# the hole.
window_left=150 window_top=70 window_right=830 window_bottom=520
xterm -geometry 96x26+110+40 -fa 'DejaVu Sans Mono' -fs 10 -bg '#fdfdf6' -fg '#202020' \
  -xrm 'XTerm*cursorBlink: false' -T 'man ls' -e env MANWIDTH=94 MANPAGER=less LESS=-R man ls >/dev/null 2>&1 &
xterm_pid=$!
for _ in $(seq 100); do
  xdotool search --onlyvisible --pid "$xterm_pid" >/dev/null 2>&1 && break
  sleep 0.05
done

mkdir -p "$work/config/vistrel"
printf '[vistrel]\nwnd_r=%d %d %d %d\nmaxfps=10\nprefs=0\n' \
  "$window_left" "$window_top" "$window_right" "$window_bottom" >"$work/config/vistrel/vistrel.ini"
XDG_CONFIG_HOME="$work/config" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 "$build/vistrel" </dev/null >/dev/null 2>&1 &
recorder_pid=$!
window=
for _ in $(seq 600); do
  window=$(xdotool search --onlyvisible --name '^Vistrel v1\.25 \[stopped\]$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { echo "native_window: the recorder's window did not appear" >&2; exit 1; }
# The window has its place once it publishes its capture area there.
for _ in $(seq 200); do
  xprop -id "$window" _VISTREL_GEOMETRY 2>/dev/null | grep -q capture && break
  sleep 0.05
done
# The recorder is the active window, as it is while someone uses it; the
# pointer stays out of the picture.
xdotool windowactivate --sync "$window"
xdotool mousemove 1000 620
sleep 1

margin=24
import -window root "$work/screen.png"
"$magick" "$work/screen.png" \
  -crop "$((window_right - window_left + 2 * margin))x$((window_bottom - window_top + 2 * margin))+$((window_left - margin))+$((window_top - margin))" \
  +repage -strip -colors 128 -define png:compression-level=9 "PNG8:$output"
echo "native_window: wrote $output ($(stat -c %s "$output") bytes)"
