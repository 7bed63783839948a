#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Long-file benchmark: one long file encoded in segments on every processor, each aim a ratio
# measured in one run against a reference on the same input:
#   (a) one 30-minute MP3, tallowmere-cli with its default jobs ÷ with -j 1 (wall time): at most 0.55 on 2 processors;
#   (b) the same, default jobs ÷ `ffmpeg -c:a aac`: at most 0.55;
#   (c) 10 one-minute MP3s and the 30-minute one in one run, wall time ÷ (the -j 1 run's wall time
#       ÷ processors): at most 1.1;
#   (d) 20 one-minute MP3s, default jobs ÷ `xargs -P <processors> ffmpeg`: no worse than 0.74;
#   (e) aacenc on the 30-minute file's WAV ÷ ffmpeg encoding the same WAV: at most 0.6;
#   (f) the peak resident size of tallowmere-cli on a 10-hour MP3 (LONG_HOURS): under 200 MB.
# Each pair is run REPETITIONS times, the two in turn, and the median of the ratios is printed,
# so a machine busy with other work slows both sides alike.
#
#   bench/long_file/run.sh [BUILD_FOLDER] [REPETITIONS]
#
# BUILD_FOLDER must hold bin/tallowmere-cli and bin/aacenc; by default the most recently built
# build folder of this tree that has them. REPETITIONS defaults to 3. LONG_HOURS=0 leaves out (f),
# which takes about ten minutes on 2 processors.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../support/bench_audio.sh
source "$root/bench/support/bench_audio.sh"
cli=$(cli_of_build "$root" "${1:-}")
aacenc=$(dirname "$cli")/aacenc
repetitions=${2:-3}
long_hours=${LONG_HOURS:-10}
processors=$(nproc)
[ -x "$aacenc" ] || { echo "$aacenc not found: build the aacenc target" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/long" "$work/mixed" "$work/minutes"
echo "making the sources ..." >&2
make_mp3 1800 440 "$work/long/long.mp3"
lame --quiet --decode "$work/long/long.mp3" "$work/long.wav"
for i in $(seq -w 1 20); do
  make_mp3 60 $((300 + 10 * 10#$i)) "$work/minutes/$i.mp3"
done
cp "$work/long/long.mp3" "$work/mixed/"
cp "$work/minutes/"{01..10}.mp3 "$work/mixed/"

# Prints the wall time of a command, in seconds.
wall() { timed "$@" | cut -d' ' -f1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
convert() { rm -rf "$work/out"; "$cli" -o "$work/out" "$@"; }

a=(); b=(); c=(); d=(); e=()
for ((r = 1; r <= repetitions; r++)); do
  echo "repetition $r of $repetitions ..." >&2
  default=$(wall convert "$work/long/long.mp3")
  one=$(wall convert -j 1 "$work/long/long.mp3")
  ff=$(wall ffmpeg -nostdin -v error -y -i "$work/long/long.mp3" -c:a aac -b:a 128k "$work/ff.aac")
  a+=("$(ratio "$default" "$one")"); b+=("$(ratio "$default" "$ff")")

  mixed=$(wall convert "$work/mixed")
  mixed_one=$(wall convert -j 1 "$work/mixed")
  c+=("$(ratio "$mixed" "$(awk -v t="$mixed_one" -v p="$processors" 'BEGIN { print t / p }')")")

  minutes=$(wall convert "$work/minutes")
  xargs_ff=$(wall bash -c "cd '$work/minutes' && ls *.mp3 | xargs -P $processors -I{} ffmpeg -nostdin -v error -y -i {} -c:a aac -b:a 128k '$work/{}.aac'")
  d+=("$(ratio "$minutes" "$xargs_ff")")

  cp "$work/long.wav" "$work/a.wav"
  enc=$(wall "$aacenc" "$work/a.wav")
  ff_wav=$(wall ffmpeg -nostdin -v error -y -i "$work/long.wav" -c:a aac -b:a 128k "$work/ffwav.aac")
  e+=("$(ratio "$enc" "$ff_wav")")
done

printf '\n%-76s %8s %s\n' "measure (median of $repetitions, $processors processors)" "figure" "aim"
printf '%-76s %8s %s\n' "(a) 30-minute file, default jobs / -j 1 (wall)" "$(median "${a[@]}")" "at most 0.55"
printf '%-76s %8s %s\n' "(b) 30-minute file, default jobs / ffmpeg -c:a aac" "$(median "${b[@]}")" "at most 0.55"
printf '%-76s %8s %s\n' "(c) 10 one-minute files and the 30-minute one, wall / (-j 1 wall / processors)" "$(median "${c[@]}")" "at most 1.1"
printf '%-76s %8s %s\n' "(d) 20 one-minute files, default jobs / xargs -P $processors ffmpeg" "$(median "${d[@]}")" "at most 0.74"
printf '%-76s %8s %s\n' "(e) aacenc on the 30-minute WAV / ffmpeg on the same WAV" "$(median "${e[@]}")" "at most 0.6"

if [ "$long_hours" -gt 0 ]; then
  echo "making a $long_hours-hour MP3 ..." >&2
  # A minute of LAME audio without its header frame, repeated: whole MPEG frames throughout.
  ffmpeg -nostdin -v error -f lavfi -i "anoisesrc=color=pink:amplitude=0.1:sample_rate=44100:duration=60" \
    -ac 2 -c:a pcm_s16le "$work/minute.wav"
  lame --quiet -t "$work/minute.wav" "$work/minute.mp3"
  rm -rf "$work/long" "$work/mixed" "$work/minutes" "$work/long.wav" "$work"/*.aac
  for ((m = 0; m < long_hours * 60; m++)); do cat "$work/minute.mp3"; done >"$work/hours.mp3"
  peak=$(/usr/bin/time -f '%M' "$cli" -o "$work/out" "$work/hours.mp3" 2>&1 >/dev/null | tail -n 1)
  printf '%-76s %8s %s\n' "(f) peak resident size, $long_hours-hour MP3 (MB)" "$((peak / 1024))" "under 200"
fi
