# Shared by the scripts in this folder; sourced, not run.
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_root=${VISTREL_BUILD_ROOT:-$repo/build}
# VISTREL_JOBS limits the parallel jobs of builds and test runs (all cores by default).
jobs=${VISTREL_JOBS:-$(nproc)}

# Starts a private Xvfb display (screen SIZE, 1920x1080x24 by default) and
# exports DISPLAY and display_pid; stops it when the calling script exits (a
# script that sets its own exit trap afterwards must kill display_pid
# itself). -noreset keeps the server alive between clients.
start_display() {
  local size=${1:-1920x1080x24} fd_file
  fd_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset 3>"$fd_file" >/dev/null 2>&1 &
  display_pid=$!
  for _ in $(seq 100); do
    [ -s "$fd_file" ] && break
    sleep 0.05
  done
  export DISPLAY=":$(cat "$fd_file")"
  rm -f "$fd_file"
  trap 'kill $display_pid 2>/dev/null || true' EXIT
}

# start_display with a plain blue root window and openbox on it, waiting
# until the window manager runs (windows are placed by their frames); also
# exports openbox_pid and stops both when the calling script exits (a script
# with an exit trap of its own calls stop_openbox_display from it).
start_openbox_display() {
  start_display "${1:-}"
  xsetroot -solid '#3a6ea5'
  openbox >/dev/null 2>&1 &
  openbox_pid=$!
  trap stop_openbox_display EXIT
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
}

stop_openbox_display() {
  kill "$openbox_pid" 2>/dev/null || true
  kill "$display_pid" 2>/dev/null || true
}
