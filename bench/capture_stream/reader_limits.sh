#!/usr/bin/env bash
# Peak memory (maximum resident set) and wall time of vistrel-convert --info
# and of conversion to GIF, on hostile one-group streams whose tiny tiles and
# huge frames declare far more work than their few megabytes hold, and on an
# ordinary 1920 x 1080 recording. A few-megabyte file should never take more
# than about 1.5 GB or 10 s; a line beyond either is marked.
#   bench/capture_stream/reader_limits.sh BUILD_DIR
set -euo pipefail

build=${1:?usage: reader_limits.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
convert="$build/tools/convert/vistrel-convert"
scene_tool="$build/bench/capture_stream/capture_stream_scene"
for tool in "$convert" "$scene_tool"; do
  [[ -x $tool ]] || { echo "reader_limits: build $tool first" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "reader_limits: /usr/bin/time is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# NAME then make_stream.py's arguments.
hostile=(
  "32768x32767-tiles-1x1|--size 32768x32767 --tile 1x1 --frames 1"
  "16384x16384-tiles-1x1|--size 16384x16384 --tile 1x1 --frames 1"
  "8192x8192-tiles-1x1|--size 8192x8192 --tile 1x1 --frames 1"
  "8192x8192-tiles-1x1-2-frames|--size 8192x8192 --tile 1x1 --frames 2"
  "16384x8192-tiles-1x1-2-frames|--size 16384x8192 --tile 1x1 --frames 2"
)
names=()
for entry in "${hostile[@]}"; do
  name=${entry%%|*}
  # shellcheck disable=SC2086
  python3 "$here/make_stream.py" ${entry#*|} "$work/$name.vrl"
  names+=("$name")
done
"$scene_tool" typing 1920x1080 200 "$work/frames.raw"
"$convert" --raw 1920x1080 --delay 40 "$work/frames.raw" "$work/1920x1080-typing-200-frames.vrl"
rm "$work/frames.raw"
names+=("1920x1080-typing-200-frames")

printf '%-30s %10s %-6s %6s %10s %8s\n' file bytes mode status "peak MB" seconds
for name in "${names[@]}"; do
  input="$work/$name.vrl"
  bytes=$(stat -c %s "$input")
  for mode in info gif; do
    if [[ $mode == info ]]; then
      command=("$convert" --info "$input")
    else
      command=("$convert" "$input" "$work/$name.gif")
    fi
    status=0
    /usr/bin/time -f "%M %e" -o "$work/time" "${command[@]}" >/dev/null 2>"$work/log" || status=$?
    # time puts a line on a failed command's status before its figures.
    read -r kilobytes seconds < <(tail -n 1 "$work/time")
    megabytes=$((kilobytes / 1024))
    mark=""
    if ((megabytes > 1536)) || awk "BEGIN { exit !($seconds > 10) }"; then mark="  over the aim"; fi
    printf '%-30s %10s %-6s %6s %10s %8s%s\n' "$name" "$bytes" "$mode" "$status" "$megabytes" "$seconds" "$mark"
    [[ $status == 0 ]] || sed 's/^/    /' "$work/log"
    rm -f "$work/$name.gif"
  done
done
