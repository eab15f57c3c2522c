#!/usr/bin/env bash
# Makes docs/main-window.png: the recorder's main window over an xterm
# showing a manual page, so the page reads through the see-through capture
# area, on a private 1024 x 640 Xvfb display with openbox. The picture is
# cropped to the window and a margin around it and stored as a palette PNG.
#
# usage: tools/screenshots/main_window.sh [WINDOWS_BUILD_DIR [OUTPUT_PNG]]
#   WINDOWS_BUILD_DIR defaults to $VISTREL_BUILD_ROOT/windows, or build/windows;
#   OUTPUT_PNG to docs/main-window.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-${VISTREL_BUILD_ROOT:-$root/build}/windows}")
output=$(realpath -m "${2:-$root/docs/main-window.png}")
[ -f "$build/vistrel.exe" ] || { echo "main_window: build $build/vistrel.exe first (scripts/build windows)" >&2; exit 1; }
for tool in Xvfb openbox xterm xdotool import wine wineserver man; do
  command -v "$tool" >/dev/null || { echo "main_window: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
magick=$(command -v magick || command -v convert-im6.q16 || command -v convert)
source "$root/scripts/lib.sh"
source "$root/scripts/wine-env.sh"
prepare_wine "$build"

start_desktop 1024x640x24
work=$(mktemp -d)
xterm_pid=
recorder_pid=
cleanup() {
  [ -n "$recorder_pid" ] && kill "$recorder_pid" 2>/dev/null || true
  [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null || true
  stop_desktop
  rm -rf "$work"
}
trap cleanup EXIT

# The window's rectangle on the screen (left top right bottom, as "wnd_r"
# stores it) and the xterm beneath, a little larger than the hole.
window_left=150 window_top=70 window_right=830 window_bottom=520
xterm -geometry 96x26+110+40 -fa 'DejaVu Sans Mono' -fs 10 -bg '#fdfdf6' -fg '#202020' \
  -xrm 'XTerm*cursorBlink: false' -T 'man ls' -e env MANWIDTH=94 MANPAGER=less LESS=-R man ls >/dev/null 2>&1 &
xterm_pid=$!
for _ in $(seq 100); do
  xdotool search --onlyvisible --pid "$xterm_pid" >/dev/null 2>&1 && break
  sleep 0.05
done

mkdir "$work/program"
cp "$build/vistrel.exe" "$work/program/"
printf '[vistrel]\r\nwnd_r=%d %d %d %d\r\nmaxfps=10\r\nprefs=0\r\n' \
  "$window_left" "$window_top" "$window_right" "$window_bottom" >"$work/program/vistrel.ini"
(cd "$work/program" && exec wine vistrel.exe </dev/null >/dev/null 2>&1) &
recorder_pid=$!
window=
for _ in $(seq 600); do
  window=$(xdotool search --onlyvisible --name '^Vistrel v1\.25 \[stopped\]$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { echo "main_window: the recorder's window did not appear" >&2; exit 1; }
# The recorder is the active window, as it is while someone uses it; the
# pointer stays out of the picture.
xdotool windowactivate --sync "$window"
xdotool mousemove 1000 620
sleep 1.5

margin=24
import -window root "$work/screen.png"
"$magick" "$work/screen.png" \
  -crop "$((window_right - window_left + 2 * margin))x$((window_bottom - window_top + 2 * margin))+$((window_left - margin))+$((window_top - margin))" \
  +repage -strip -colors 128 -define png:compression-level=9 "PNG8:$output"
echo "main_window: wrote $output ($(stat -c %s "$output") bytes)"
