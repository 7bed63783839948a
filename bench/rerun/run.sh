#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Rerun benchmark: tallowmere-cli run again over a finished library, where every one of FILES
# (default 1,000) sources already has its whole result, against `find` listing the same tree
# (sources and results). The rerun checks each result and skips it; aim at most 10 x find's time.
# Both run with a warm cache; each is timed REPETITIONS times (default 5) in turn and the median
# of the ratios is printed.
#
#   bench/rerun/run.sh [BUILD_FOLDER] [FILES] [REPETITIONS]
#
# BUILD_FOLDER must hold bin/tallowmere-cli; by default the most recently built build folder of
# this tree that has it. The library (3-second stereo MP3 files in folders of 50) is converted
# once first; that takes a few minutes on 2 processors.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../support/bench_audio.sh
source "$root/bench/support/bench_audio.sh"
build=${1:-}
files=${2:-1000}
repetitions=${3:-5}

cli=$(cli_of_build "$root" "$build")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "making the library: $files three-second MP3 files and their results ..."
make_mp3 3 440 "$work/one.mp3"
for i in $(seq 0 $((files - 1))); do
  folder="$work/lib/$(printf '%03d' $((i / 50)))"
  mkdir -p "$folder"
  cp "$work/one.mp3" "$folder/track $(printf '%04d' "$i").mp3"
done
"$cli" -q --keep-tree -o "$work/out" "$work/lib"

# The rerun must skip every file: the results are whole.
summary=$("$cli" --keep-tree -o "$work/out" "$work/lib" | tail -1)
[ "$summary" = "0 converted, $files skipped, 0 failed" ] || { echo "the rerun did not skip every file: $summary" >&2; exit 1; }
listed=$(find "$work/lib" "$work/out" -type f | wc -l)
[ "$listed" -eq $((2 * files)) ] || { echo "find listed $listed files, not $((2 * files))" >&2; exit 1; }

ratios=()
for _ in $(seq 1 "$repetitions"); do
  read -r rerun_wall _ < <(timed "$cli" --keep-tree -o "$work/out" "$work/lib")
  read -r find_wall _ < <(timed find "$work/lib" "$work/out" -type f)
  ratios+=("$(awk -v a="$rerun_wall" -v b="$find_wall" 'BEGIN { printf "%.2f", a / b }')")
  echo "rerun $rerun_wall s, find $find_wall s"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
echo "rerun over $files whole results against find: median ratio $median (aim: at most 10)"
