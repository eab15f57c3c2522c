#!/usr/bin/env bash
# Measures the native recorder's capture tick (x11_tick_bench) on a private
# 1920x1080 Xvfb display. Usage: bench/x11/tick_bench.sh [TICKS [CASES]] (1000 by
# default); builds the native tree first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"

"$repo/scripts/build" native >/dev/null
start_display 1920x1080x24
"$build_root/native/bench/x11/x11_tick_bench" "${1:-1000}" "${2:-}"
