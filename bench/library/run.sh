#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Library benchmark: tallowmere-cli over a large library of small files, mirrored as .m4a
# (--format m4a --keep-tree -o OUT). The library holds FILES (default 100,000) hard links to 20
# distinct quarter-second stereo MP3 files, 20 to a folder (Artist NNN/Album NN/NN Track.mp3, so
# 5,000 album folders for 100,000 files). It prints:
#   - the first run over FIRST_FILES of them (default 2,000; whole albums, given with --base):
#     wall time and peak resident size;
#   - the rerun over all FILES, every result whole: wall time against `find` listing the same
#     tree (sources and results), aim at most 10, and its peak resident size, aim under 150 MB
#     for 100,000 files, with the growth per file against a rerun over one album;
#   - --list over all FILES: wall time against find, and its peak resident size.
# Each timed measure runs REPETITIONS times (default 3), in turn with find; ratios are formed
# within one repetition and their median printed, as are the medians of the peak sizes.
#
#   bench/library/run.sh [BUILD_FOLDER] [FILES] [FIRST_FILES] [REPETITIONS]
#
# BUILD_FOLDER must hold bin/tallowmere-cli; by default the most recently built build folder of
# this tree that has it. Converting these files takes about 15 ms each on 2 processors, so the
# first run is measured on part of the library (2,000 files: under a minute); the other results
# are hard links to the first album's. The tree (about 200,000 entries for 100,000 files and their
# results, little data) is made under TMPDIR in about a minute.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../support/bench_audio.sh
source "$root/bench/support/bench_audio.sh"
build=${1:-}
files=${2:-100000}
first_files=${3:-2000}
repetitions=${4:-3}

cli=$(cli_of_build "$root" "$build")
for program in ffmpeg lame find awk /usr/bin/time; do
  command -v "$program" >/dev/null || { echo "$program is not installed" >&2; exit 2; }
done
per_album=20
albums=$(((files + per_album - 1) / per_album))
files=$((albums * per_album))
first_albums=$(((first_files + per_album - 1) / per_album))
[ "$first_albums" -le "$albums" ] || first_albums=$albums
first_files=$((first_albums * per_album))

work=$(mktemp -d "${TMPDIR:-/tmp}/tallowmere-library.XXXXXX")
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT

# Album number i (from 0) of the library.
album_of() { printf 'Artist %03d/Album %02d' $(($1 / 20)) $(($1 % 20)); }

echo "making the library: $files files in $albums album folders ($per_album distinct MP3 files, hard-linked) ..."
mkdir -p "$work/one album"
for t in $(seq 1 $per_album); do
  make_mp3 0.25 $((300 + t * 20)) "$work/one album/$(printf '%02d' "$t") Track.mp3"
done
artists=$(((albums + 19) / 20))
# Fills FOLDER with ARTISTS artist folders of 20 albums, each a link to ALBUM's files, then drops
# the albums past the library's count; albums below SKIP are left alone.
fill() { # folder album skip
  local artist i target
  mkdir -p "$1" "$work/one artist"
  for i in $(seq 0 19); do cp -al "$2" "$work/one artist/$(printf 'Album %02d' "$i")"; done
  for artist in $(seq 0 $((artists - 1))); do
    target="$1/$(printf 'Artist %03d' "$artist")"
    if [ $((artist * 20)) -ge "$3" ]; then
      cp -al "$work/one artist" "$target"
    else
      mkdir -p "$target"
      for i in $(seq "$3" $((artist * 20 + 19))); do
        if [ "$i" -ge $(((artist + 1) * 20)) ]; then break; fi
        cp -al "$2" "$1/$(album_of "$i")"
      done
    fi
  done
  for i in $(seq "$albums" $((artists * 20 - 1))); do rm -rf "${1:?}/$(album_of "$i")"; done
  rm -rf "$work/one artist"
}
fill "$work/lib" "$work/one album" 0

# Runs tallowmere-cli over the library, or the folders given after --, and prints its wall time,
# peak resident size in MB and summary line.
cli_run() { # option... [-- folder...]
  local options=() folders=() line summary
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  folders=("$@")
  [ ${#folders[@]} -gt 0 ] || folders=("$work/lib")
  summary=$(/usr/bin/time -o "$work/time" -f '%e %M' "$cli" --format m4a --keep-tree -o "$work/out" \
    "${options[@]}" "${folders[@]}" 2>"$work/errors" | tail -n 1) ||
    { echo "tallowmere-cli failed:" >&2; tail -n 5 "$work/errors" >&2; return 1; }
  read -r wall kilobytes <"$work/time"
  echo "$wall $(awk -v k="$kilobytes" 'BEGIN { printf "%.1f", k / 1024 }') $summary"
}
median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
find_wall() { timed find "$work/lib" "$work/out" -type f | cut -d' ' -f1; }

echo "first run over $first_files files ..."
first_folders=()
for i in $(seq 0 $((first_albums - 1))); do first_folders+=("$work/lib/$(album_of "$i")"); done
read -r first_wall first_mb first_summary < <(cli_run -q --base "$work/lib" -- "${first_folders[@]}")
# The other albums' results are links to the first album's: their sources are links to the same
# 20 files, so the note each result carries (of its own and its source's size and time) holds for all.
mv "$work/out/$(album_of 0)" "$work/album results"
fill "$work/out" "$work/album results" "$first_albums"
mv "$work/album results" "$work/out/$(album_of 0)"
read -r _ _ summary < <(cli_run)
[ "$summary" = "0 converted, $files skipped, 0 failed" ] || { echo "the rerun did not skip every file: $summary" >&2; exit 1; }
listed=$(find "$work/lib" "$work/out" -type f | wc -l)
[ "$listed" -eq $((2 * files)) ] || { echo "find listed $listed files, not $((2 * files))" >&2; exit 1; }

read -r _ album_mb _ < <(cli_run --base "$work/lib" -- "$work/lib/$(album_of 0)")
rerun_ratios=() rerun_walls=() rerun_mbs=() list_ratios=() list_walls=() list_mbs=() find_walls=()
for _ in $(seq 1 "$repetitions"); do
  read -r rerun_wall rerun_mb _ < <(cli_run)
  find_before=$(find_wall)
  read -r list_wall list_mb _ < <(cli_run --list)
  find_after=$(find_wall)
  rerun_walls+=("$rerun_wall") rerun_mbs+=("$rerun_mb") list_walls+=("$list_wall") list_mbs+=("$list_mb")
  find_walls+=("$find_before" "$find_after")
  rerun_ratios+=("$(awk -v a="$rerun_wall" -v b="$find_before" 'BEGIN { print a / b }')")
  list_ratios+=("$(awk -v a="$list_wall" -v b="$find_after" 'BEGIN { print a / b }')")
  echo "rerun $rerun_wall s ($rerun_mb MB), --list $list_wall s ($list_mb MB), find $find_before s and $find_after s"
done
rerun_mb=$(printf '%s\n' "${rerun_mbs[@]}" | median)
echo
echo "== $files files in $albums folders; medians of $repetitions =="
printf 'first run (%d files):  %8.2f s  peak %7.1f MB\n' "$first_files" "$first_wall" "$first_mb"
printf 'rerun, all whole:     %8s s  peak %7s MB  (aim under 150 MB for 100,000 files)  %s x find (aim at most 10)\n' \
  "$(printf '%s\n' "${rerun_walls[@]}" | median)" "$rerun_mb" "$(printf '%s\n' "${rerun_ratios[@]}" | median)"
printf '  growth per file:    %8.2f KB (%s MB for one album)\n' \
  "$(awk -v a="$rerun_mb" -v b="$album_mb" -v n="$((files - per_album))" 'BEGIN { print (a - b) * 1024 / n }')" "$album_mb"
printf -- '--list:               %8s s  peak %7s MB  %s x find\n' \
  "$(printf '%s\n' "${list_walls[@]}" | median)" "$(printf '%s\n' "${list_mbs[@]}" | median)" \
  "$(printf '%s\n' "${list_ratios[@]}" | median)"
printf 'find over sources and results: %s s\n' "$(printf '%s\n' "${find_walls[@]}" | median)"
