#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Conversion benchmark. On one 3-minute stereo MP3 and on a batch of 20 one-minute stereo MP3
# files (made here from synthesized tones with lame) it prints, in one run:
#   (a) aacenc against `ffmpeg -i x.wav -c:a aac -b:a 128k` on the same WAV: bench/encoder/run.sh
#       for the 3-minute input, and the same two commands on the batch's decoded WAVs;
#   (b) the whole conversion run through the real window (bin/conversion_bench: offscreen, no pause
#       before each item) against `ffmpeg -i x.mp3 -c:a aac` once per file; target at most 1.15;
#   (c) the run's own cost per item beyond its tools: the run minus `lame --decode` and `aacenc`
#       timed by themselves on the same files; target under 150 ms. The process wait alone costs
#       100 to 200 ms of it: it looks every 100 ms and sleeps once more after it has seen the end.
# A third set, 20 five-second files, shows the run's overhead where the tools' own time (and its
# noise on a busy machine) is small.
# Each measure is taken REPETITIONS times, in turn with the others. Ratios and differences are
# formed within one repetition, so both sides saw the same machine load, and their median is shown.
#
#   bench/conversion/run.sh [BUILD_FOLDER] [REPETITIONS]
#
# BUILD_FOLDER must hold bin/conversion_bench and bin/aacenc
# (cmake --build BUILD_FOLDER --target conversion_bench aacenc); by default the most recently
# built build folder of this tree that has both. REPETITIONS defaults to 3.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../support/bench_audio.sh
source "$root/bench/support/bench_audio.sh"
build=${1:-}
repetitions=${2:-3}

if [ -z "$build" ]; then
  build=$(ls -td "$root"/build*/ 2>/dev/null | while read -r dir; do
    [ -x "$dir/bin/conversion_bench" ] && [ -x "$dir/bin/aacenc" ] && { echo "$dir"; break; }
  done || true)
fi
driver=${build%/}/bin/conversion_bench
aacenc=${build%/}/bin/aacenc
for program in "$driver" "$aacenc"; do
  [ -x "$program" ] || { echo "$program not found: build conversion_bench and aacenc or pass the build folder" >&2; exit 2; }
done
for program in ffmpeg lame awk; do
  command -v "$program" >/dev/null || { echo "$program is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TEMP=$work/temp
mkdir -p "$TEMP" "$work/long" "$work/batch" "$work/short"

echo "making the input: one 3-minute, 20 one-minute and 20 five-second stereo 44.1 kHz MP3 files at 128 kbit/s ..."
make_mp3 180 440 "$work/long/long.mp3"
for i in $(seq -w 1 20); do
  echo "60 $((300 + 10#$i * 20)) $work/batch/track $i.mp3"
  echo "5 $((300 + 10#$i * 20)) $work/short/track $i.mp3"
done | { pids=(); while read -r seconds frequency file; do
  make_mp3 "$seconds" "$frequency" "$file" & pids+=($!)
  if [ ${#pids[@]} -ge 2 ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
done; wait; }

# The tools as the run's script calls them, file by file.
tools_alone() { # folder
  local mp3
  for mp3 in "$1"/*.mp3; do
    lame --decode "$mp3" "$work/tools.wav" && "$aacenc" "$work/tools.wav"
  done
}
ffmpeg_mp3() { # folder
  local mp3
  for mp3 in "$1"/*.mp3; do
    ffmpeg -nostdin -v error -y -i "$mp3" -c:a aac "$work/ffmpeg.aac"
  done
}
# aacenc and ffmpeg's AAC command line on the same decoded WAV, file by file.
decode_all() { # folder
  local mp3
  rm -rf "$work/wav"; mkdir -p "$work/wav"
  for mp3 in "$1"/*.mp3; do
    lame --quiet --decode "$mp3" "$work/wav/$(basename "$mp3" .mp3).wav"
  done
}
aacenc_wavs() { local wav; for wav in "$work"/wav/*.wav; do "$aacenc" "$wav"; done; }
ffmpeg_wavs() {
  local wav
  for wav in "$work"/wav/*.wav; do ffmpeg -nostdin -v error -y -i "$wav" -c:a aac -b:a 128k "$work/ffmpeg.aac"; done
}
run_window() { # folder
  rm -rf "$work/out"; mkdir -p "$work/out"
  "$driver" "$work/out" "$1"/*.mp3 2>/dev/null
}

# Every measure below is a list of "wall cpu" lines, one per repetition, taken in turn with the
# others; a ratio or a difference is formed within each repetition (same load), then the median of
# them is printed, next to the best times.
best() { awk 'NF { w = (n == 0 || $1 < w) ? $1 : w; c = (n == 0 || $2 < c) ? $2 : c; n++ } END { printf "wall %.3f s, CPU %.3f s", w, c }' <<<"$1"; }
# median over repetitions of an expression in a (first list) and b (second list), wall and CPU
paired() { # expression list_a list_b
  paste -d' ' <(printf '%s' "$2") <(printf '%s' "$3") | awk -v expr="$1" '
    function value(a, b) { return expr == "ratio" ? a / b : a - b }
    NF { n++; w[n] = value($1, $3); c[n] = value($2, $4) }
    function median(v, n,   i, j, t) {
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
    END { printf "%s %s", median(w, n), median(c, n) }'
}

measure_set() { # name folder files
  local name=$1 folder=$2 files=$3 run="" tools="" reference="" encoder="" wav_reference="" i
  decode_all "$folder"
  for ((i = 0; i < repetitions; i++)); do
    run+="$(run_window "$folder")"$'\n' || { echo "the conversion run failed" >&2; exit 1; }
    tools+="$(timed tools_alone "$folder")"$'\n'
    reference+="$(timed ffmpeg_mp3 "$folder")"$'\n'
    if [ "$name" != "3-minute" ]; then
      encoder+="$(timed aacenc_wavs)"$'\n'
      wav_reference+="$(timed ffmpeg_wavs)"$'\n'
    fi
  done

  echo
  echo "== $name: $files file(s), $repetitions repetitions; times are the best, ratios and differences the median of each repetition's =="
  if [ -n "$encoder" ]; then
    echo "(a) aacenc $(best "$encoder")  ffmpeg wav->aac 128k $(best "$wav_reference")" \
      "  ratio $(paired ratio "$encoder" "$wav_reference" | awk '{ printf "wall %.3f CPU %.3f", $1, $2 }')  (target <= 1.0)"
  fi
  echo "(b) run $(best "$run")  ffmpeg mp3->aac $(best "$reference")" \
    "  ratio $(paired ratio "$run" "$reference" | awk '{ printf "wall %.3f CPU %.3f", $1, $2 }')  (target <= 1.15)"
  echo "(c) lame --decode + aacenc alone $(best "$tools")" \
    "  run overhead per item $(paired difference "$run" "$tools" | awk -v n="$files" '{ printf "wall %.0f ms CPU %.0f ms", $1 * 1000 / n, $2 * 1000 / n }')  (target < 150 ms wall)"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "== (a) on the 3-minute input: bench/encoder/run.sh =="
"$root/bench/encoder/run.sh" "$aacenc" "$repetitions"
measure_set "3-minute" "$work/long" 1
measure_set "batch" "$work/batch" 20
measure_set "short files" "$work/short" 20
echo
echo "build: $build   load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
