#!/usr/bin/env bash
# Pictures a second delivered through the desktop portal's screen cast, and
# their latency to the grab, on a headless mutter (see portal_stream.py).
# Runs the session as an unprivileged user when started as root.
#
# usage: bench/wayland/portal_stream.sh [NATIVE_BUILD_DIR] [--seconds N]
#   NATIVE_BUILD_DIR defaults to $VISTREL_BUILD_ROOT/native, or build/native.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-${VISTREL_BUILD_ROOT:-$root/build}/native}")
shift || true
bench=$build/bench/wayland/vistrel_portal_bench
shot=$build/tests/wayland/portal_e2e/vistrel_mutter_shot
[ -x "$bench" ] && [ -x "$shot" ] || { echo "portal_stream: build $build first (scripts/build native)" >&2; exit 1; }
for tool in mutter pipewire wireplumber foot dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "portal_stream: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
exec /usr/bin/python3 "$root/bench/wayland/portal_stream.py" "$bench" "$shot" \
  "$root/tests/wayland/portal_e2e/mutter_session.sh" "$@"
