#!/usr/bin/env bash
# Stores the same frames as a .vrl (through vistrel-convert) and with
# ffmpeg's lossless codecs, and prints CPU time and size side by side.
#   bench/capture_stream/compare_with_ffmpeg.sh BUILD_DIR [SCENE] [FRAMES] [WIDTHxHEIGHT]
# SCENE is static, typing (the default), scrolling, noise or photo. The .vrl
# keeps 16 bits per pixel, or 24 with --exact-colours; ffv1 and qtrle keep
# 24, so ffv1 also runs on frames cut to the same 16-bit precision first,
# which is the fair size comparison for the 16-bit stream.
set -euo pipefail

build=${1:?usage: compare_with_ffmpeg.sh BUILD_DIR [SCENE] [FRAMES] [WIDTHxHEIGHT]}
scene=${2:-typing}
frames=${3:-200}
size=${4:-1920x1080}
scene_tool="$build/bench/capture_stream/capture_stream_scene"
convert="$build/tools/convert/vistrel-convert"
for tool in "$scene_tool" "$convert"; do
  [[ -x $tool ]] || { echo "compare_with_ffmpeg: build $tool first" >&2; exit 1; }
done
command -v ffmpeg >/dev/null || { echo "compare_with_ffmpeg: ffmpeg is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$scene_tool" "$scene" "$size" "$frames" "$work/frames.raw"

# measure LABEL OUTPUT COMMAND...: one line of CPU seconds, size and bytes per frame.
measure() {
  local label=$1 output=$2
  shift 2
  /usr/bin/time -f "%U %S" -o "$work/time" "$@" >/dev/null 2>"$work/log" || { cat "$work/log" >&2; exit 1; }
  local user system bytes
  read -r user system <"$work/time"
  bytes=$(stat -c %s "$output")
  awk -v label="$label" -v user="$user" -v sys="$system" -v bytes="$bytes" -v frames="$frames" 'BEGIN {
    cpu = user + sys
    printf "%-28s %9.2f s %10.2f ms/frame %12d bytes %10.0f bytes/frame\n", label, cpu, 1000 * cpu / frames, bytes, bytes / frames
  }'
}

raw=(-f rawvideo -pix_fmt bgra -s "$size" -r 30 -i "$work/frames.raw")
truncate16="lutrgb=r='bitand(val,248)':g='bitand(val,252)':b='bitand(val,248)'"
echo "$scene, $frames frames of $size (CPU time includes reading the raw frames)"
measure "vrl 16-bit (vistrel-convert)" "$work/out.vrl" "$convert" --raw "$size" --delay 33 "$work/frames.raw" "$work/out.vrl"
measure "vrl 24-bit (--exact-colours)" "$work/out24.vrl" \
  "$convert" --exact-colours --raw "$size" --delay 33 "$work/frames.raw" "$work/out24.vrl"
measure "ffv1 (bgr0, 1 thread)" "$work/ffv1.mkv" ffmpeg -y "${raw[@]}" -c:v ffv1 -pix_fmt bgr0 -threads 1 "$work/ffv1.mkv"
measure "ffv1 16-bit (bgr0, 1 thread)" "$work/ffv1-16.mkv" \
  ffmpeg -y "${raw[@]}" -vf "$truncate16" -c:v ffv1 -pix_fmt bgr0 -threads 1 "$work/ffv1-16.mkv"
measure "qtrle (rgb24)" "$work/qtrle.mkv" ffmpeg -y "${raw[@]}" -c:v qtrle -pix_fmt rgb24 -threads 1 "$work/qtrle.mkv"
