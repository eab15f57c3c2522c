#!/usr/bin/env bash
# Encodes the same raw frame sequences with vistrel-convert, with ffmpeg's
# two-pass GIF pipeline (palettegen stats_mode=diff, paletteuse
# diff_mode=rectangle) and with ImageMagick, and prints time and size side by
# side. The sequences are captured from real X programs on a private Xvfb
# display, stepped one key or move per frame so that every run captures the
# same pictures: typing into a shell, scrolling text in a pager, and moving a
# window.
#
# usage: bench/gif/compare_encoders.sh [BUILD_DIR]   (default: build/native)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/native}
convert_tool=$build/tools/convert/vistrel-convert
[ -x "$convert_tool" ] || { echo "compare_encoders: build vistrel-convert in $build first" >&2; exit 1; }
for tool in Xvfb xterm xdotool xsetroot ffmpeg identify; do
  command -v "$tool" >/dev/null || { echo "compare_encoders: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done
magick=$(command -v magick || command -v convert-im6.q16 || command -v convert)

width=1280
height=720
frame_ms=100
frames_per_sequence=60

work=$(mktemp -d)
display_pid=
cleanup() {
  [ -n "$display_pid" ] && kill "$display_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A private display; -displayfd picks a free number.
Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
display_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
xsetroot -solid '#3a6ea5'

# Appends one frame of the whole screen (bytes blue, green, red, alpha 255)
# to the file $1, after the X programs have drawn.
capture() {
  sleep 0.12
  ffmpeg -v error -f x11grab -draw_mouse 0 -video_size "${width}x${height}" -i "$DISPLAY+0,0" -frames:v 1 \
    -vf format=bgr24 -pix_fmt bgra -f rawvideo - >>"$1"
}

terminal() {  # terminal GEOMETRY COMMAND...: starts an xterm, prints its window id
  local geometry=$1
  shift
  xterm -geometry "$geometry" -fa 'DejaVu Sans Mono' -fs 11 -bg white -fg black -xrm 'XTerm*cursorBlink: false' \
    -e "$@" >/dev/null 2>&1 &
  local id=
  for _ in $(seq 100); do
    id=$(xdotool search --sync --onlyvisible --pid $! 2>/dev/null | head -n 1) && [ -n "$id" ] && break
    sleep 0.05
  done
  echo "$id"
}

# Typing: a shell receives a fixed text one character per frame, with idle
# frames at the end of each word.
sequence_typing() {
  local out=$1 id text n=0
  id=$(terminal 100x30+100+60 sh -c 'PS1="$ " exec sh')
  xdotool mousemove --window "$id" 20 20
  sleep 0.5
  text="echo the quick brown fox jumps over the lazy dog; ls -l; printf '%s\n' typing into a terminal"
  while [ $n -lt "$frames_per_sequence" ]; do
    local c=${text:n:1}
    if [ "$c" = " " ]; then
      xdotool key space
      capture "$out"; n=$((n + 1))
    elif [ -n "$c" ]; then
      xdotool type --delay 0 -- "$c"
    fi
    capture "$out"; n=$((n + 1))
  done
  kill "$(xdotool getwindowpid "$id")" 2>/dev/null || true
}

# Scrolling: a pager over a generated text moves down one line per frame.
sequence_scrolling() {
  local out=$1 id n
  for n in $(seq 400); do
    printf '%04d  %s\n' "$n" "$(printf 'lorem ipsum dolor sit amet %.0s' $(seq $((n % 4 + 1))))"
  done >"$work/text"
  id=$(terminal 150x42+0+0 less -S "$work/text")
  xdotool mousemove --window "$id" 20 20
  sleep 0.5
  for n in $(seq "$frames_per_sequence"); do
    xdotool key Down
    capture "$out"
  done
  kill "$(xdotool getwindowpid "$id")" 2>/dev/null || true
}

# A window with text moves across the screen, then rests.
sequence_moving_window() {
  local out=$1 id n
  id=$(terminal 70x20+40+40 sh -c 'ls -l /usr/bin | head -n 19; exec sleep 600')
  sleep 0.5
  for n in $(seq "$frames_per_sequence"); do
    [ "$n" -le 45 ] && xdotool windowmove "$id" $((40 + n * 14)) $((40 + n * 6))
    capture "$out"
  done
  kill "$(xdotool getwindowpid "$id")" 2>/dev/null || true
}

# Wall and CPU seconds (user + system, children included) of a command.
timed() {
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f '%U %S' -o "$work/cpu" "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" '{ printf "%.2f %.2f", e - s, $1 + $2 }' "$work/cpu"
}

size_of() { stat -c %s "$1"; }

printf '%-14s %-28s %8s %8s %10s %7s\n' sequence encoder wall_s cpu_s bytes frames
for sequence in typing scrolling moving_window; do
  raw=$work/$sequence.raw
  : >"$raw"
  "sequence_$sequence" "$raw"
  count=$(($(size_of "$raw") / (width * height * 4)))
  input=(-f rawvideo -pix_fmt bgra -video_size "${width}x${height}" -framerate $((1000 / frame_ms)) -i "$raw")

  run() {  # run NAME OUTPUT COMMAND...
    local name=$1 output=$2
    shift 2
    local times
    times=$(timed "$@")
    [ -s "$output" ] || { echo "compare_encoders: $name wrote nothing" >&2; return 1; }
    identify "$output" >/dev/null || { echo "compare_encoders: $name's output is not readable" >&2; return 1; }
    printf '%-14s %-28s %8s %8s %10s %7s\n' "$sequence" "$name" ${times} "$(size_of "$output")" \
      "$(identify "$output" | wc -l)"
  }

  run vistrel-convert "$work/v.gif" "$convert_tool" --raw "${width}x${height}" --delay $frame_ms "$raw" "$work/v.gif"
  run "vistrel-convert transparency" "$work/vt.gif" \
    "$convert_tool" --transparency --raw "${width}x${height}" --delay $frame_ms "$raw" "$work/vt.gif"
  run "ffmpeg two-pass" "$work/f.gif" sh -c "ffmpeg -v error -y ${input[*]} -vf palettegen=stats_mode=diff $work/p.png &&
    ffmpeg -v error -y ${input[*]} -i $work/p.png -lavfi paletteuse=diff_mode=rectangle $work/f.gif"
  run "ImageMagick -layers Optimize" "$work/m.gif" "$magick" -size "${width}x${height}" -depth 8 "bgra:$raw" \
    -alpha off -set delay $((frame_ms / 10)) -loop 0 -layers Optimize "$work/m.gif"
  echo "(${count} frames of ${width} x ${height} captured)"
done
