#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Seam quality of tallowmere-cli's encodes in segments, against the same source encoded whole by
# `ffmpeg -c:a aac` and against whole encodes started at shifted frames (how much the measures vary
# by chance with this encoder), window by window (100 ms) against the source. For each material
# (LENGTH seconds, default 720, at 44.1 kHz stereo) it prints:
#   the median SNR difference, segmented minus whole: aim within 0.2 dB;
#   the worst window holding a seam, and the worst window in the second after one: aim at most
#   1 dB worse than the whole encode's same window;
#   the worst 1 % of windows against the worst 1 % of the shifted whole encodes: aim at most
#   0.5 dB worse than the worst of them.
#
#   bench/segments/quality.sh [BUILD_FOLDER]
#
# BUILD_FOLDER must hold bin/tallowmere-cli and bin/seam_quality; by default the most recently
# built build folder of this tree that has them. MATERIALS (default "music speech piano") and
# SHIFTS (frames, default "16 48 80 112 176 240") choose what is measured.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../support/bench_audio.sh
source "$root/bench/support/bench_audio.sh"
cli=$(cli_of_build "$root" "${1:-}")
seam_quality=$(dirname "$cli")/seam_quality
[ -x "$seam_quality" ] || { echo "$seam_quality not found: build the seam_quality target" >&2; exit 2; }
length=${LENGTH:-720}
materials=${MATERIALS:-music speech piano}
shifts=${SHIFTS:-16 48 80 112 176 240}
rate=44100

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=materials.sh
source "$root/bench/segments/materials.sh"

# The seams of the plan for a source of this many samples: an even count of equal segments of at
# most 8,192 frames, from 24,576 frames on. A seam is put at the frame before a segment's first,
# where the blocks of the two encoders overlap and add.
seams_of() { # samples
  awk -v samples="$1" 'BEGIN {
    frames = int((samples + 1023) / 1024)
    if (frames < 24576) exit
    count = int((frames + 8191) / 8192); count += count % 2
    size = int((frames + count - 1) / count)
    for (k = 1; k < count; k++) printf "%s%d", (k > 1 ? "," : ""), (k * size - 1) * 1024
  }'
}

value() { grep "^$1:" "$2" | head -n 1 | sed 's/^[^:]*: *//' | awk '{ print $1 }'; }

printf '| material | seams | median diff (aim ±0.2) | worst seam window (aim ≥ -1) | worst in the second after (aim ≥ -1) | worst 1 %% minus shifted worst (aim ≥ -0.5) |\n'
printf '|---|---|---|---|---|---|\n'
for material in $materials; do
  make_source "$material" "$rate" 2 "$work/$material.raw"
  source_raw=$work/$material-$rate-2-${length}s.raw
  run_ffmpeg -f s16le -ar "$rate" -ac 2 -i "$source_raw" -c:a pcm_s16le "$work/$material.wav"
  samples=$(($(stat -c %s "$source_raw") / 4))
  seams=$(seams_of "$samples")
  [ -n "$seams" ] || { echo "$material: $length s is too short to be cut into segments" >&2; exit 2; }
  rm -rf "$work/out"
  "$cli" -q --format m4a --no-tags -o "$work/out" "$work/$material.wav"
  run_ffmpeg -i "$work/$material.wav" -c:a aac -b:a 128k "$work/whole.m4a"
  shifted=()
  for frames in $shifts; do
    run_ffmpeg -i "$work/$material.wav" -af "atrim=start_sample=$((frames * 1024))" -c:a aac -b:a 128k \
      "$work/shift$frames.m4a"
    shifted+=(--shifted "$work/shift$frames.m4a@$((frames * 1024))")
  done
  "$seam_quality" "$work/$material.wav" "$work/whole.m4a" "$work/out/$material.m4a" --seams "$seams" \
    "${shifted[@]}" >"$work/report.txt"
  cp "$work/report.txt" "$work/$material.report"
  printf '| %s | %s | %s | %s | %s | %s |\n' "$material" "$(tr ',' '\n' <<<"$seams" | wc -l)" \
    "$(value median_difference_db "$work/report.txt")" "$(value worst_seam_window_difference_db "$work/report.txt")" \
    "$(value worst_after_seam_difference_db "$work/report.txt")" "$(value worst1pct_difference_db "$work/report.txt")"
done
