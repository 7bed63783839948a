#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Batch benchmark: tallowmere-cli against FFmpeg's command line on the same MP3 files, in one run:
#   (a) tallowmere-cli -j 1 against `ffmpeg -i x.mp3 -c:a aac` run once per file, one after the
#       other: wall-time ratio, aim at most 0.95;
#   (b) tallowmere-cli with its default jobs against the same sequential ffmpeg loop: speed-up,
#       aim at least 0.9 x the number of processors;
#   (c) tallowmere-cli with its default jobs against `xargs -P <processors> ffmpeg ...`: wall-time
#       ratio, aim at most 1.0;
# on 20 one-minute stereo MP3 files and on one 30-minute file, and
#   (d) on SHORT_FILES (2,000) one-second files: tallowmere-cli's time per file (default jobs)
#       against ffmpeg's per file, both with xargs -P <processors> and one after the other;
#       aim at most 0.25;
#   (e) the peak resident size of tallowmere-cli with its default jobs on the 20 files and on the
#       short files: aim under 80 MB and no growth with the number of files;
#   (f) tallowmere-cli --format m4a -j 1 against `ffmpeg -i x.mp3 -c:a aac -c:v copy -map_metadata 0 x.m4a`
#       once per file, on the 20 files: wall-time ratio, aim at most 0.95.
# Each measure is taken REPETITIONS times, in turn with the others; ratios are formed within one
# repetition (same machine load) and their median is printed. The bit rate is 128 kbit/s on both
# sides (ffmpeg's default for stereo, tallowmere-cli's 64 per channel).
#
#   bench/batch/run.sh [BUILD_FOLDER] [REPETITIONS] [SHORT_FILES] [MEASURES]
#
# BUILD_FOLDER must hold bin/tallowmere-cli (cmake --build BUILD_FOLDER --target tallowmere-cli);
# by default the most recently built build folder of this tree that has it. REPETITIONS defaults
# to 3, SHORT_FILES to 2000, MEASURES to "all"; "m4a" takes only (f), on 20 files of
# ONE_MINUTE seconds (default 60). TAGGED=1 gives each of the 20 files an ID3v2 tag of text
# fields, free-form fields and a 100 KB cover, so (f) measures the tags' way into the .m4a too.
# On 2 processors shared with other work the whole run took 38 minutes, most of it the
# 2,000-file ffmpeg loops.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../support/bench_audio.sh
source "$root/bench/support/bench_audio.sh"
build=${1:-}
repetitions=${2:-3}
short_files=${3:-2000}
measures=${4:-all}
one_minute=${ONE_MINUTE:-60}
tagged=${TAGGED:-0}

cli=$(cli_of_build "$root" "$build")
for program in ffmpeg lame awk xargs /usr/bin/time; do
  command -v "$program" >/dev/null || { echo "$program is not installed" >&2; exit 2; }
done
processors=$(nproc)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/batch" "$work/long" "$work/short"

if [ "$measures" = m4a ]; then
  echo "making the input: 20 stereo 44.1 kHz MP3 files of $one_minute s ..."
else
  echo "making the input: 20 one-minute, one 30-minute and $short_files one-second stereo 44.1 kHz MP3 files ..."
fi
[ "$measures" = m4a ] || make_mp3 1800 440 "$work/long/long.mp3"
tags=()
if [ "$tagged" = 1 ]; then
  ffmpeg -nostdin -v error -f lavfi -i "nullsrc=s=320x320,geq=random(1)*255:128:128" -frames:v 1 -q:v 2 "$work/cover.jpg"
  tags=(--tt "A Title" --ta "An Artist" --tl "An Album" --ty 2024 --tn 3/12 --tg Rock --ti "$work/cover.jpg"
    --tv "TPE2=Album Artist" --tv "TXXX=MOOD=Calm" --tv "TXXX=REPLAYGAIN_TRACK_GAIN=-6.00 dB" --tv "TBPM=120")
fi
for i in $(seq -w 1 20); do echo "$((300 + 10#$i * 20)) $work/batch/track $i.mp3"; done |
  { pids=(); while read -r frequency file; do
    make_mp3 "$one_minute" "$frequency" "$file" "${tags[@]}" & pids+=($!)
    if [ ${#pids[@]} -ge "$processors" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  done; wait; }
make_mp3 1 500 "$work/one-second.mp3"
[ "$measures" = m4a ] || for i in $(seq 1 "$short_files"); do cp "$work/one-second.mp3" "$work/short/s$i.mp3"; done

ffmpeg_one() { ffmpeg -nostdin -v error -y -i "$1" -c:a aac "$2/$(basename "$1" .mp3).aac"; }
export -f ffmpeg_one
# A cover is copied as it is (the MP4 muxer takes no video to encode).
ffmpeg_m4a() { ffmpeg -nostdin -v error -y -i "$1" -c:a aac -c:v copy -map_metadata 0 "$2/$(basename "$1" .mp3).m4a"; }
ffmpeg_m4a_sequential() { # folder out
  local mp3
  rm -rf "$2"; mkdir -p "$2"
  for mp3 in "$1"/*.mp3; do ffmpeg_m4a "$mp3" "$2"; done
}
ffmpeg_sequential() { # folder out
  local mp3
  rm -rf "$2"; mkdir -p "$2"
  for mp3 in "$1"/*.mp3; do ffmpeg_one "$mp3" "$2"; done
}
ffmpeg_parallel() { # folder out
  rm -rf "$2"; mkdir -p "$2"
  find "$1" -name '*.mp3' -print0 | xargs -0 -P "$processors" -I{} bash -c 'ffmpeg_one "$1" "$2"' _ {} "$2"
}
# Runs tallowmere-cli and prints its wall time, CPU time and peak resident size in MB.
cli_run() { # folder out [options]
  local line
  rm -rf "$2"; mkdir -p "$2"
  line=$(/usr/bin/time -f '%e %U %S %M' "$cli" -q -o "$2" "${@:3}" "$1" 2>&1 >/dev/null | tail -n 1) ||
    { echo "tallowmere-cli failed: $line" >&2; return 1; }
  awk '{ printf "%s %.3f %.1f\n", $1, $2 + $3, $4 / 1024 }' <<<"$line"
}

median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
best() { sort -g | head -n 1; }

measure_set() { # name folder files
  local name=$1 folder=$2 files=$3 i one all seq par
  local ratio_a=() speedup_b=() ratio_c=() one_w=() all_w=() seq_w=() par_w=() rss=()
  for ((i = 0; i < repetitions; i++)); do
    one=$(cli_run "$folder" "$work/out" -j 1)
    all=$(cli_run "$folder" "$work/out")
    seq=$(timed ffmpeg_sequential "$folder" "$work/out")
    par=$(timed ffmpeg_parallel "$folder" "$work/out")
    read -r ow _ _ <<<"$one"; read -r aw _ ar <<<"$all"; read -r sw _ <<<"$seq"; read -r pw _ <<<"$par"
    one_w+=("$ow"); all_w+=("$aw"); seq_w+=("$sw"); par_w+=("$pw"); rss+=("$ar")
    ratio_a+=("$(awk -v a="$ow" -v b="$sw" 'BEGIN { print a / b }')")
    speedup_b+=("$(awk -v a="$aw" -v b="$sw" 'BEGIN { print b / a }')")
    ratio_c+=("$(awk -v a="$aw" -v b="$pw" 'BEGIN { print a / b }')")
  done
  echo
  echo "== $name: $files file(s); best wall times of $repetitions, ratios the median of each repetition's =="
  printf '   tallowmere-cli -j 1 %8ss   default jobs (%d) %8ss   ffmpeg one by one %8ss   xargs -P %d ffmpeg %8ss\n' \
    "$(printf '%s\n' "${one_w[@]}" | best)" "$processors" "$(printf '%s\n' "${all_w[@]}" | best)" \
    "$(printf '%s\n' "${seq_w[@]}" | best)" "$processors" "$(printf '%s\n' "${par_w[@]}" | best)"
  echo "(a) -j 1 / ffmpeg one by one:          $(printf '%s\n' "${ratio_a[@]}" | median)  (aim <= 0.95)"
  echo "(b) speed-up of default jobs:          $(printf '%s\n' "${speedup_b[@]}" | median)  (aim >= $(awk -v p="$processors" 'BEGIN { print 0.9 * p }'))"
  echo "(c) default jobs / xargs -P ffmpeg:    $(printf '%s\n' "${ratio_c[@]}" | median)  (aim <= 1.0)"
  echo "(e) peak resident size, default jobs:  $(printf '%s\n' "${rss[@]}" | median) MB  (aim < 80 MB)"
}

measure_short() {
  local i all seq par per_par=() per_seq=() rss=() aw ar sw pw sample
  sample=$((short_files < 100 ? short_files : 100))
  mkdir -p "$work/short100"
  for i in $(seq 1 "$sample"); do cp "$work/short/s$i.mp3" "$work/short100/"; done
  for ((i = 0; i < repetitions; i++)); do
    all=$(cli_run "$work/short" "$work/out")
    par=$(timed ffmpeg_parallel "$work/short" "$work/out")
    read -r aw _ ar <<<"$all"; read -r pw _ <<<"$par"
    rss+=("$ar")
    per_par+=("$(awk -v a="$aw" -v b="$pw" 'BEGIN { print a / b }')")
    # One sequential ffmpeg loop over 100 of the files gives ffmpeg's time per file alone.
    seq=$(timed ffmpeg_sequential "$work/short100" "$work/out")
    read -r sw _ <<<"$seq"
    per_seq+=("$(awk -v a="$aw" -v n="$short_files" -v b="$sw" -v m="$sample" 'BEGIN { print (a / n) / (b / m) }')")
  done
  echo
  echo "== (d) $short_files one-second files, $repetitions repetitions: time per file, median of each repetition's ratio =="
  echo "    tallowmere-cli (default jobs) / xargs -P $processors ffmpeg: $(printf '%s\n' "${per_par[@]}" | median)  (aim <= 0.25)"
  echo "    tallowmere-cli (default jobs) / ffmpeg one by one:   $(printf '%s\n' "${per_seq[@]}" | median)"
  echo "(e) peak resident size on the short files: $(printf '%s\n' "${rss[@]}" | median) MB"
}

measure_m4a() { # folder files
  local i one seq ow or sw ratio=() one_w=() seq_w=() rss=()
  for ((i = 0; i < repetitions; i++)); do
    one=$(cli_run "$1" "$work/out" -j 1 --format m4a)
    seq=$(timed ffmpeg_m4a_sequential "$1" "$work/out")
    read -r ow _ or <<<"$one"; read -r sw _ <<<"$seq"
    one_w+=("$ow"); seq_w+=("$sw"); rss+=("$or")
    ratio+=("$(awk -v a="$ow" -v b="$sw" 'BEGIN { print a / b }')")
  done
  echo
  echo "== (f) .m4a on $2 file(s): best wall times of $repetitions, ratio the median of each repetition's =="
  printf '   tallowmere-cli --format m4a -j 1 %8ss   ffmpeg -c:a aac -c:v copy -map_metadata 0 one by one %8ss\n' \
    "$(printf '%s\n' "${one_w[@]}" | best)" "$(printf '%s\n' "${seq_w[@]}" | best)"
  echo "(f) m4a -j 1 / ffmpeg one by one:      $(printf '%s\n' "${ratio[@]}" | median)  (aim <= 0.95)"
  echo "(f) peak resident size, -j 1:          $(printf '%s\n' "${rss[@]}" | median) MB"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); processors: $processors"
started=$SECONDS
if [ "$measures" != m4a ]; then
  measure_set "20 one-minute files" "$work/batch" 20
  measure_set "one 30-minute file" "$work/long" 1
  measure_short
fi
measure_m4a "$work/batch" 20
echo
echo "tallowmere-cli: $cli   load average after: $(cut -d' ' -f1-3 /proc/loadavg)   measured in $((SECONDS - started)) s"
