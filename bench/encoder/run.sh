#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Encoder benchmark: times aacenc against FFmpeg's command line (`ffmpeg -i x.wav -c:a aac -b:a 128k`)
# on the same synthesized 3-minute stereo 44.1 kHz WAV, alternating the two, and prints the best and
# median wall and CPU time of each and the ratios aacenc / ffmpeg (1.0 or less: aacenc is at least as fast).
#
#   bench/encoder/run.sh [AACENC] [REPETITIONS]
#
# AACENC defaults to bin/aacenc of the most recently built build folder of this tree.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
aacenc=${1:-}
repetitions=${2:-5}

if [ -z "$aacenc" ]; then
  aacenc=$(ls -t "$root"/build*/bin/aacenc 2>/dev/null | head -n 1 || true)
fi
if [ -z "$aacenc" ] || [ ! -x "$aacenc" ]; then
  echo "aacenc not found: build the aacenc target or pass its path" >&2
  exit 2
fi
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A tone on each side over quiet noise, so the encoder has real work in every band.
ffmpeg -nostdin -v error \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=180" \
  -f lavfi -i "sine=frequency=660:sample_rate=44100:duration=180" \
  -f lavfi -i "anoisesrc=color=pink:sample_rate=44100:duration=180:amplitude=0.05:seed=1" \
  -filter_complex "[0][2]amix=inputs=2:normalize=0[l];[1][2]amix=inputs=2:normalize=0[r];[l][r]join=inputs=2:channel_layout=stereo" \
  -c:a pcm_s16le "$work/input.wav"
cp "$work/input.wav" "$work/ffmpeg.wav"

# Runs a command and prints its wall time and its CPU time (user + system), in seconds.
timed() {
  local TIMEFORMAT='%3R %3U %3S' line
  line=$( { time "$@" >/dev/null 2>&1; } 2>&1 ) || { echo "failed: $*" >&2; return 1; }
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' <<<"$line"
}

aacenc_wall=(); aacenc_cpu=(); ffmpeg_wall=(); ffmpeg_cpu=()
for ((i = 0; i < repetitions; i++)); do
  times=$(timed "$aacenc" "$work/input.wav")
  read -r wall cpu <<<"$times"
  aacenc_wall+=("$wall"); aacenc_cpu+=("$cpu")
  times=$(timed ffmpeg -nostdin -v error -y -i "$work/ffmpeg.wav" -c:a aac -b:a 128k "$work/ffmpeg.aac")
  read -r wall cpu <<<"$times"
  ffmpeg_wall+=("$wall"); ffmpeg_cpu+=("$cpu")
done

# best and median of a list of times
summary() {
  printf '%s\n' "$@" | sort -g | awk '{ t[NR] = $1 } END {
    median = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
    printf "%.3f %.3f\n", t[1], median }'
}

report() {
  local what=$1 aacenc_best aacenc_median ffmpeg_best ffmpeg_median
  read -r aacenc_best aacenc_median < <(summary "${@:2:repetitions}")
  read -r ffmpeg_best ffmpeg_median < <(summary "${@:2+repetitions}")
  printf '%-10s aacenc best %6ss median %6ss   ffmpeg best %6ss median %6ss   ratio best %s median %s\n' \
    "$what" "$aacenc_best" "$aacenc_median" "$ffmpeg_best" "$ffmpeg_median" \
    "$(awk -v a="$aacenc_best" -v f="$ffmpeg_best" 'BEGIN { printf "%.3f", a / f }')" \
    "$(awk -v a="$aacenc_median" -v f="$ffmpeg_median" 'BEGIN { printf "%.3f", a / f }')"
}

if cmp -s "$work/input.aac" "$work/ffmpeg.aac"; then identical=yes; else identical=NO; fi

echo "input: 3 min stereo 44.1 kHz 16-bit WAV at 128 kbit/s, $repetitions runs of each, alternating"
echo "aacenc: $aacenc"
report "wall time" "${aacenc_wall[@]}" "${ffmpeg_wall[@]}"
report "CPU time" "${aacenc_cpu[@]}" "${ffmpeg_cpu[@]}"
echo "ratio = aacenc / ffmpeg; target: at most 1.0"
echo "outputs byte-identical: $identical"
