# The scene both window pictures are taken in, and the taking; sourced by
# the scripts beside it, not run. They set tool (the name their messages
# start with), work (a scratch folder) and window_left, window_top,
# window_right, window_bottom (the window's rectangle with its frame, as
# "wnd_r" stores it).

# An xterm showing a manual page, a little larger than the window's hole, so
# the page reads through the capture area; sets xterm_pid.
show_manual_page() {
  xterm -geometry 96x26+110+40 -fa 'DejaVu Sans Mono' -fs 10 -bg '#fdfdf6' -fg '#202020' \
    -xrm 'XTerm*cursorBlink: false' -T 'man ls' -e env MANWIDTH=94 MANPAGER=less LESS=-R man ls >/dev/null 2>&1 &
  xterm_pid=$!
  for _ in $(seq 100); do
    xdotool search --onlyvisible --pid "$xterm_pid" >/dev/null 2>&1 && break
    sleep 0.05
  done
}

# Waits for the stopped recorder's window; sets window.
wait_for_recorder_window() {
  window=
  for _ in $(seq 600); do
    window=$(xdotool search --onlyvisible --name '^Vistrel v1\.25 \[stopped\]$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.05
  done
  [ -n "$window" ] || { echo "$tool: the recorder's window did not appear" >&2; exit 1; }
}

# Photographs the window, active as it is while someone uses it and with
# the pointer out of the picture, after SETTLE seconds: cropped to the window
# and a margin around it and stored at OUTPUT as a palette PNG.
photograph_window() {
  local output=$1 settle=$2 margin=24 magick
  magick=$(command -v magick || command -v convert-im6.q16 || command -v convert)
  xdotool windowactivate --sync "$window"
  xdotool mousemove 1000 620
  sleep "$settle"
  import -window root "$work/screen.png"
  "$magick" "$work/screen.png" \
    -crop "$((window_right - window_left + 2 * margin))x$((window_bottom - window_top + 2 * margin))+$((window_left - margin))+$((window_top - margin))" \
    +repage -strip -colors 128 -define png:compression-level=9 "PNG8:$output"
  echo "$tool: wrote $output ($(stat -c %s "$output") bytes)"
}
