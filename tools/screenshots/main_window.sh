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
tool=main_window
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-${VISTREL_BUILD_ROOT:-$root/build}/windows}")
output=$(realpath -m "${2:-$root/docs/main-window.png}")
[ -f "$build/vistrel.exe" ] || { echo "$tool: build $build/vistrel.exe first (scripts/build windows)" >&2; exit 1; }
for tool_needed in Xvfb openbox xterm xdotool import wine wineserver man; do
  command -v "$tool_needed" >/dev/null || { echo "$tool: $tool_needed is missing (scripts/setup installs it)" >&2; exit 1; }
done
source "$root/scripts/lib.sh"
source "$root/scripts/wine-env.sh"
source "$root/tools/screenshots/manual_page_scene.sh"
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

window_left=150 window_top=70 window_right=830 window_bottom=520
show_manual_page

mkdir "$work/program"
cp "$build/vistrel.exe" "$work/program/"
printf '[vistrel]\r\nwnd_r=%d %d %d %d\r\nmaxfps=10\r\nprefs=0\r\n' \
  "$window_left" "$window_top" "$window_right" "$window_bottom" >"$work/program/vistrel.ini"
(cd "$work/program" && exec wine vistrel.exe </dev/null >/dev/null 2>&1) &
recorder_pid=$!
wait_for_recorder_window
photograph_window "$output" 1.5
