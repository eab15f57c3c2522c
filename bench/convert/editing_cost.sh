#!/usr/bin/env bash
# What editing costs vistrel-convert: a recording cut to its middle third, or
# cropped to a quarter of its area, converted to GIF and to .vrl, against
# converting a stream that holds only the kept frames (or pixels) to begin
# with. The edited conversion also reads and rebuilds the frames it leaves
# out, which should cost little beside encoding the ones it keeps; a line
# whose edited conversion takes more than 1.25 times the CPU of the kept one
# is marked. Cropping still inflates every tile of the stream, as each group
# is one zlib stream.
#   bench/convert/editing_cost.sh BUILD_DIR [SCENE...]   (typing, scrolling, noise, static)
set -euo pipefail

build=${1:?usage: editing_cost.sh BUILD_DIR [SCENE...]}
shift
scenes=("$@")
((${#scenes[@]})) || scenes=(typing scrolling)
convert="$build/tools/convert/vistrel-convert"
scene_tool="$build/bench/capture_stream/capture_stream_scene"
for tool in "$convert" "$scene_tool"; do
  [[ -x $tool ]] || { echo "editing_cost: build $tool first" >&2; exit 1; }
done
[[ -x /usr/bin/time ]] || { echo "editing_cost: /usr/bin/time is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# CPU seconds (user + system) of the converter, the least of three runs, as
# other work on the machine only ever adds to it.
cpu() {
  local best=""
  for _ in 1 2 3; do
    /usr/bin/time -f "%U %S" -o "$work/time" "$convert" "$@" >/dev/null
    best=$(awk -v best="$best" '{ t = $1 + $2; if (best == "" || t < best) best = t; printf "%.2f", best }' "$work/time")
  done
  echo "$best"
}

size=640x480
frames=300   # 30 s at 100 ms a frame
cut=(--from 10 --to 20)
crop=(--crop 320x240+160+120)
printf "%-10s %-6s %-5s %10s %10s %7s\n" scene edit to "kept s" "edited s" ratio
for scene in "${scenes[@]}"; do
  "$scene_tool" "$scene" "$size" "$frames" "$work/frames.raw"
  "$convert" --raw "$size" --delay 100 "$work/frames.raw" "$work/full.vrl"
  rm "$work/frames.raw"
  "$convert" "${cut[@]}" "$work/full.vrl" "$work/cut.vrl"
  "$convert" "${crop[@]}" "$work/full.vrl" "$work/crop.vrl"
  for edit in cut crop; do
    if [[ $edit == cut ]]; then options=("${cut[@]}"); else options=("${crop[@]}"); fi
    for kind in gif vrl; do
      kept=$(cpu "$work/$edit.vrl" "$work/out.$kind")
      edited=$(cpu "${options[@]}" "$work/full.vrl" "$work/out.$kind")
      ratio=$(awk -v k="$kept" -v e="$edited" 'BEGIN { printf "%.2f", (k > 0 ? e / k : 0) }')
      mark=$(awk -v k="$kept" -v e="$edited" 'BEGIN { print (e > 1.25 * k + 0.02) ? "  !" : "" }')
      printf "%-10s %-6s %-5s %10s %10s %7s%s\n" "$scene" "$edit" "$kind" "$kept" "$edited" "$ratio" "$mark"
    done
  done
done
