#!/usr/bin/env bash
# Records the same live X scene with vistrel.exe under Wine (into a GIF, into
# a GIF with unchanged pixels transparent, as byzanz writes them, and into a
# .vrl) and with byzanz-record (into a GIF), and prints CPU time,
# output size, frame count and the frames' fidelity side by side. The scene,
# on a private Xvfb display with openbox, is 10 s of typing into one xterm
# and of text scrolling in another, replayed from one schedule for every run;
# a first run without a recorder takes the reference screenshots. vistrel
# records at maxfps 10 (a frame on the first 30 ms tick at least 100 ms after
# the last); byzanz-record has no frame-rate option (its --delay is the wait
# before it starts), so it takes the rectangle as the screen changes and its
# frame delays show what rate that came to.
#
# usage: bench/recorder/compare_with_byzanz.sh [WINDOWS_BUILD_DIR [KEEP_DIR]]
#   WINDOWS_BUILD_DIR defaults to $VISTREL_BUILD_ROOT/windows, or build/windows;
#   KEEP_DIR, when given, receives the recordings and reference screenshots.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-${VISTREL_BUILD_ROOT:-$root/build}/windows}")
keep=()
[ -n "${2:-}" ] && keep=(--keep "$(realpath -m "$2")")
for program in vistrel.exe tests/windows/e2e/vistrel_e2e_driver.exe; do
  [ -f "$build/$program" ] || { echo "compare_with_byzanz: build $build/$program first (scripts/build windows)" >&2; exit 1; }
done
for tool in Xvfb openbox xterm xdotool import wine wineserver byzanz-record; do
  command -v "$tool" >/dev/null || { echo "compare_with_byzanz: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
source "$root/scripts/lib.sh"
source "$root/scripts/wine-env.sh"
prepare_wine "$build"

start_desktop 1024x640x24
trap stop_desktop EXIT

/usr/bin/python3 "$root/bench/recorder/record_scene.py" "$build" --display-pid "$display_pid" "${keep[@]}"
