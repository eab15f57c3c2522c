#!/usr/bin/env bash
# Encodes the same frames to WebM with vistrel-convert and with ffmpeg's
# libvpx-vp9 at the same settings (constant quality level, encoder speed,
# screen tuning, threads, tiles, key frames at least every 10 s) and prints
# CPU time, bytes and PSNR against the source frames side by side (the mean
# and the worst frame's), and ffmpeg's bytes interpolated to
# vistrel-convert's PSNR.
#   bench/webm/compare_with_ffmpeg.sh BUILD_DIR [SCENES] [FRAMES] [WIDTHxHEIGHT] [QUALITIES] [FFMPEG_PIX_FMTS]
# SCENES is a comma-separated list of bench scenes (typing,scrolling,terminal,static,
# photo by default), QUALITIES a comma-separated list of levels (24),
# FFMPEG_PIX_FMTS the pixel formats ffmpeg codes in (yuv444p, as
# vistrel-convert does, and yuv420p; each its own rows).
# The source is the scene stored as a .vrl, and what both encoders get is
# that stream's frames: vistrel-convert reads the .vrl, ffmpeg the PNGs that
# vistrel-convert --frames writes from it, at the stream's 33 ms a frame.
# PSNR is over the red, green and blue planes of every 33 ms of the
# timeline, so a frame that stays on show counts for every tick it covers.
set -euo pipefail

build=${1:?usage: compare_with_ffmpeg.sh BUILD_DIR [SCENES] [FRAMES] [WIDTHxHEIGHT] [QUALITIES] [FFMPEG_PIX_FMTS]}
scenes=${2:-typing,scrolling,terminal,static,photo}
frames=${3:-150}
size=${4:-1920x1080}
qualities=${5:-24}
pix_fmts=${6:-yuv444p,yuv420p}
scene_tool="$build/bench/capture_stream/capture_stream_scene"
convert="$build/tools/convert/vistrel-convert"
for tool in "$scene_tool" "$convert"; do
  [[ -x $tool ]] || { echo "compare_with_ffmpeg: build $tool first" >&2; exit 1; }
done
command -v ffmpeg >/dev/null || { echo "compare_with_ffmpeg: ffmpeg is not installed" >&2; exit 1; }

# vistrel-convert's fixed encoder settings, given to ffmpeg alike.
threads=$(nproc)
((threads > 8)) && threads=8
tile_columns=0
while (((2 << tile_columns) <= threads)); do tile_columns=$((tile_columns + 1)); done
speed=4
rate=1000/33

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# cpu_seconds OUTPUT_FILE COMMAND...: runs COMMAND, prints its user + system seconds.
cpu_seconds() {
  /usr/bin/time -f "%U %S" -o "$work/time" "${@:2}" >/dev/null 2>"$work/log" || { cat "$work/log" >&2; exit 1; }
  awk '{ printf "%.2f", $1 + $2 }' "$work/time"
}

# psnr WEBM: the average RGB PSNR of WEBM, sampled every 33 ms, against the
# PNG frames, and the worst frame's.
psnr() {
  ffmpeg -v error -nostats -i "$1" -framerate "$rate" -i "$work/frames/frame-%06d.png" -lavfi \
    "[0:v]fps=$rate,format=gbrp[a];[1:v]format=gbrp[b];[a][b]psnr=shortest=1:stats_file=$work/psnr" -f null -
  awk '{ for (i = 1; i <= NF; ++i) if ($i ~ /^mse_avg:/) { split($i, f, ":"); sum += f[2]; n++
           if (worst == "" || f[2] > worst) worst = f[2] } }
       function db(mse) { return mse == 0 ? "inf" : sprintf("%.2f", 10 * log(255 * 255 / mse) / log(10)) }
       END { print db(sum / n), db(worst) }' "$work/psnr"
}

printf '%-10s %3s  %-16s %8s %11s %9s %9s %7s\n' scene q encoder "cpu s" bytes "PSNR dB" "worst dB" frames
for scene in ${scenes//,/ }; do
  "$scene_tool" "$scene" "$size" "$frames" "$work/frames.raw"
  "$convert" --raw "$size" --delay 33 "$work/frames.raw" "$work/source.vrl"
  rm -f "$work/frames.raw"
  rm -rf "$work/frames"
  "$convert" --frames "$work/frames" "$work/source.vrl"
  rows=()
  for quality in ${qualities//,/ }; do
    vistrel_cpu=$(cpu_seconds "$work/vistrel.webm" "$convert" --quality "$quality" "$work/source.vrl" "$work/vistrel.webm")
    encoders=(vistrel)
    declare -A cpu=([vistrel]=$vistrel_cpu)
    for pix_fmt in ${pix_fmts//,/ }; do
      encoders+=("ffmpeg-$pix_fmt")
      cpu[ffmpeg-$pix_fmt]=$(cpu_seconds "$work/ffmpeg-$pix_fmt.webm" ffmpeg -y -framerate "$rate" \
        -i "$work/frames/frame-%06d.png" -c:v libvpx-vp9 -pix_fmt "$pix_fmt" -crf "$quality" -b:v 0 -deadline good \
        -cpu-used "$speed" -tune-content screen -row-mt 1 -threads "$threads" -tile-columns "$tile_columns" -g 303 \
        "$work/ffmpeg-$pix_fmt.webm")
    done
    for encoder in "${encoders[@]}"; do
      file="$work/$encoder.webm"
      count=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 "$file")
      read -r value worst < <(psnr "$file")
      bytes=$(stat -c %s "$file")
      printf '%-10s %3s  %-16s %8s %11s %9s %9s %7s\n' "$scene" "$quality" "$encoder" "${cpu[$encoder]}" "$bytes" \
        "$value" "$worst" "$count"
      rows+=("$encoder $quality $bytes $value")
    done
  done
  # ffmpeg's bytes at vistrel-convert's PSNR, by log-linear interpolation
  # between ffmpeg's quality levels (needs two or more), for each of its
  # pixel formats.
  for pix_fmt in ${pix_fmts//,/ }; do
  printf '%s\n' "${rows[@]}" | awk -v scene="$scene" -v encoder="ffmpeg-$pix_fmt" '
    $1 == encoder { n++; fq[n] = $4; fb[n] = $3 }
    $1 == "vistrel" { m++; vq[m] = $4; vb[m] = $3; vl[m] = $2 }
    END {
      if (n < 2) exit
      for (i = 1; i <= m; ++i) for (j = 1; j < n; ++j) {
        lo = fq[j] < fq[j + 1] ? j : j + 1; hi = lo == j ? j + 1 : j
        if (vq[i] >= fq[lo] && vq[i] <= fq[hi] && fq[hi] > fq[lo]) {
          t = (vq[i] - fq[lo]) / (fq[hi] - fq[lo])
          bytes = exp(log(fb[lo]) + t * (log(fb[hi]) - log(fb[lo])))
          printf "%-10s %3s  %s at vistrel-convert'"'"'s %.2f dB: %.0f bytes (vistrel-convert %d, %.2fx)\n", scene, vl[i], encoder, vq[i], bytes, vb[i], vb[i] / bytes
          break
        }
      }
    }'
  done
done
