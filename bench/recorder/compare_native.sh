#!/usr/bin/env bash
# Records the same live X scene with the native vistrel record (GIF and
# .vrl), byzanz-record and ffmpeg's x11grab on a private Xvfb display with
# openbox, and prints CPU time (recorder and X server), size, frames and the
# last frame's fidelity side by side (see compare_native.py).
#
# usage: bench/recorder/compare_native.sh [NATIVE_BUILD_DIR]
#        bench/recorder/compare_native.sh --pan WIDTHxHEIGHT [NATIVE_BUILD_DIR]
#   NATIVE_BUILD_DIR defaults to $VISTREL_BUILD_ROOT/native, or build/native.
#   --pan: the full-motion comparison at that size (.vrl, GIF and ffmpeg's
#   FFV1 over a diagonal pan at 10 and 30 frames a second).
set -euo pipefail
pan=
if [ "${1:-}" = --pan ]; then
  pan=$2
  shift 2
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-${VISTREL_BUILD_ROOT:-$root/build}/native}")
[ -x "$build/vistrel" ] || { echo "compare_native: build $build/vistrel first (scripts/build native)" >&2; exit 1; }
for tool in Xvfb openbox xterm xdotool import byzanz-record ffmpeg; do
  command -v "$tool" >/dev/null || { echo "compare_native: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
source "$root/scripts/lib.sh"

compare_pan() {
  [ -x "$build/bench/recorder/recorder_pan_scene" ] || {
    echo "compare_native: build the benchmarks first (recorder_pan_scene)" >&2; exit 1; }
  start_openbox_display "$1x24"
  /usr/bin/python3 "$root/bench/recorder/compare_native.py" "$build/vistrel" --display-pid "$display_pid" \
    --pan "$1" --pan-scene "$build/bench/recorder/recorder_pan_scene" --convert "$build/tools/convert/vistrel-convert"
}
if [ -n "$pan" ]; then
  compare_pan "$pan"
  exit
fi
start_openbox_display 1024x640x24
/usr/bin/python3 "$root/bench/recorder/compare_native.py" "$build/vistrel" --display-pid "$display_pid"
