#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Completes command lines of tallowmere-cli with its bash completion file and compares
# the offers with what each position takes: options, a folder, a number, an extension, files
# with the chosen extensions and folders. Fails where bash-completion is not installed, as the
# completion cannot be tried without it (./dev.sh installs it).
#
#   completion_check.sh <completion file>
set -u

framework=/usr/share/bash-completion/bash_completion
if [ ! -f "$framework" ]; then
    echo "FAIL: bash-completion is not installed ($framework is missing): apt-get install bash-completion"
    exit 1
fi
# shellcheck disable=SC1090
source "$framework"
source "$1"

work=$(mktemp -d "${TMPDIR:-/tmp}/tallowmere-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/Albums"
touch "$work/song.mp3" "$work/notes.txt" "$work/take.FLAC" "$work/live.opus"
cd "$work" || exit 1

failures=0
# expect "<offers, sorted, space separated>" <words of the command line, the last one being completed>...
expect() {
    local wanted=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _tallowmere_cli
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')
    if [ "$got" != "$wanted" ]; then
        echo "FAIL: [$*] offers '$got', expected '$wanted'"
        failures=$((failures + 1))
    fi
}

expect "--output --overwrite" tallowmere-cli --o
expect "--keep-tree" tallowmere-cli --k
expect "--jobs --json" tallowmere-cli --j
expect "--base --bitrate --ext --format --help --id3 --jobs --json --keep-tree --list --no-playlists --no-tags --output --overwrite --portable-names --quiet --rename-clashes --replaygain --shard --time-limit --update --version -b -h -j -o -q -u" tallowmere-cli -
expect "--format" tallowmere-cli --f
expect "aac m4a" tallowmere-cli --format ""
expect "" tallowmere-cli --shard ""
expect "Albums song.mp3" tallowmere-cli ""
expect "Albums song.mp3" tallowmere-cli --quiet ""
expect "Albums" tallowmere-cli -o ""
expect "Albums" tallowmere-cli --output=""
expect "128 160 192" tallowmere-cli --bitrate 1
expect "$(seq 1 "$(nproc)" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')" tallowmere-cli --jobs ""
expect "flac" tallowmere-cli --ext f
expect "aac ac3 aif aiff alac ape flac m4a mp2 mp3 mpc ogg opus wav wma wv" tallowmere-cli --ext ""
# After --ext the paths offered are folders and files with the chosen extensions, any letter case.
expect "Albums take.FLAC" tallowmere-cli --ext flac ""
expect "Albums live.opus take.FLAC" tallowmere-cli --ext=.FLAC --ext opus ""
expect "" tallowmere-cli --help ""

[ "$failures" -eq 0 ] || exit 1
echo "ok"
