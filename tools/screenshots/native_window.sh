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
tool=native_window
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-${VISTREL_BUILD_ROOT:-$root/build}/native}")
output=$(realpath -m "${2:-$root/docs/native-window.png}")
[ -x "$build/vistrel" ] || { echo "$tool: build $build/vistrel first (scripts/build native)" >&2; exit 1; }
for tool_needed in Xvfb openbox xterm xdotool xprop import man; do
  command -v "$tool_needed" >/dev/null || { echo "$tool: $tool_needed is missing (scripts/setup installs it)" >&2; exit 1; }
done
source "$root/scripts/lib.sh"
source "$root/tools/screenshots/manual_page_scene.sh"

start_openbox_display 1024x640x24
work=$(mktemp -d)
xterm_pid=
recorder_pid=
cleanup() {
  [ -n "$recorder_pid" ] && kill "$recorder_pid" 2>/dev/null || true
  [ -n "$xterm_pid" ] && kill "$xterm_pid" 2>/dev/null || true
  stop_openbox_display
  rm -rf "$work"
}
trap cleanup EXIT

window_left=150 window_top=70 window_right=830 window_bottom=520
show_manual_page

mkdir -p "$work/config/vistrel"
printf '[vistrel]\nwnd_r=%d %d %d %d\nmaxfps=10\nprefs=0\n' \
  "$window_left" "$window_top" "$window_right" "$window_bottom" >"$work/config/vistrel/vistrel.ini"
XDG_CONFIG_HOME="$work/config" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 "$build/vistrel" </dev/null >/dev/null 2>&1 &
recorder_pid=$!
wait_for_recorder_window
# The window has its place once it publishes its capture area there.
for _ in $(seq 200); do
  xprop -id "$window" _VISTREL_GEOMETRY 2>/dev/null | grep -q capture && break
  sleep 0.05
done
photograph_window "$output" 1
