#!/usr/bin/env bash
# CPU of vistrel record against Debian's wf-recorder on the same headless sway
# scene at 10 and 30 frames a second, and the compositor's extra CPU with
# each (see compare_with_wf_recorder.py). Runs sway as an unprivileged user
# when started as root.
#
# usage: bench/wayland/compare_with_wf_recorder.sh [NATIVE_BUILD_DIR] [--seconds N] [--scene pictures|terminal]
#   NATIVE_BUILD_DIR defaults to $VISTREL_BUILD_ROOT/native, or build/native.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-${VISTREL_BUILD_ROOT:-$root/build}/native}")
shift || true
scene=$build/tests/wayland/e2e/vistrel_wayland_scene
[ -x "$build/vistrel" ] && [ -x "$scene" ] ||
  { echo "compare_with_wf_recorder: build $build first (scripts/build native)" >&2; exit 1; }
for tool in sway swaymsg grim foot wf-recorder; do
  command -v "$tool" >/dev/null || { echo "compare_with_wf_recorder: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
exec /usr/bin/python3 "$root/bench/wayland/compare_with_wf_recorder.py" "$build/vistrel" "$scene" "$@"
