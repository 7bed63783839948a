#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program on the X display (run under on_x_display.sh) with a fresh home and
# configuration folder, and checks its first start: one main window of 536 x 448
# pixels with its icon, no error box or message, the sample list recorded in the
# settings file, and the skin's background or the plain white one. Leaves a picture
# of the window.
#
#   program_check.sh folder <built bin folder> <skin|no-skin> <screen_grab> <pictures folder>
#       copies the program and its files into a fresh application folder and starts it there
#   program_check.sh installed <build folder> <cmake> <screen_grab> <pictures folder>
#       installs into a fresh prefix, checks the layout and starts <prefix>/bin/tallowmere
#   program_check.sh layout <prefix>
#       only checks the layout of installed files under <prefix> (needs no display)
set -eu

work=$(mktemp -d "${TMPDIR:-/tmp}/tallowmere-program.XXXXXX")
program_pid=
cleanup() {
    if [ -n "$program_pid" ]; then
        kill "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    if [ -s "$work/program.log" ]; then
        echo "program output:" >&2
        cat "$work/program.log" >&2
    fi
    exit 1
}

message_boxes() {
    xwininfo -root -tree | grep -E '"(Application Error|Tallowmere)"' || true
}

# run_program <executable> <picture name> <skin|no-skin> <screen_grab> <pictures folder>
run_program() {
    mkdir -p "$work/home" "$work/config" "$5"
    env -u TEMP HOME="$work/home" XDG_CONFIG_HOME="$work/config" "$1" >"$work/program.log" 2>&1 &
    program_pid=$!

    window=
    tries=0
    while [ -z "$window" ]; do
        kill -0 "$program_pid" 2>/dev/null || fail "the program ended during start-up"
        [ -z "$(message_boxes)" ] || fail "a message box showed during start-up: $(message_boxes)"
        tries=$((tries + 1))
        [ "$tries" -le 150 ] || fail "no main window after 30 seconds"
        sleep 0.2
        window=$(xwininfo -root -tree | awk '/"Tallowmere Software"/ { print $1; exit }')
        if [ -n "$window" ] && ! xwininfo -id "$window" | grep -q 'Map State: IsViewable'; then
            window=
        fi
    done
    sleep 1 # time to paint
    [ -z "$(message_boxes)" ] || fail "a message box showed after start-up: $(message_boxes)"

    size=$(xwininfo -id "$window" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
    [ "$size" = 536x448 ] || fail "the main window is $size, not 536x448"

    command -v xprop >/dev/null || fail "xprop is not installed (Debian: x11-utils)"
    xprop -id "$window" _NET_WM_ICON | grep -q '^_NET_WM_ICON(CARDINAL)' || fail "the main window has no icon"

    # The size is fixed: the window manager is told of no maximise function or button.
    # _MOTIF_WM_HINTS holds flags, functions and decorations; functions count only with
    # flag 1 (else every function is allowed), maximise is function 0x10 and decoration 0x40.
    hints=$(xprop -id "$window" _MOTIF_WM_HINTS | sed -n 's/^_MOTIF_WM_HINTS([^)]*) = //p' | tr -d ' ')
    [ -n "$hints" ] || fail "the main window has no _MOTIF_WM_HINTS"
    hint_flags=$(echo "$hints" | cut -d, -f1)
    functions=$(echo "$hints" | cut -d, -f2)
    decorations=$(echo "$hints" | cut -d, -f3)
    [ $((hint_flags & 1)) -ne 0 ] && [ $((functions & 0x10)) -eq 0 ] ||
        fail "the window manager may maximise the main window: _MOTIF_WM_HINTS $hints"
    [ $((decorations & 0x40)) -eq 0 ] || fail "the main window has a maximise button: _MOTIF_WM_HINTS $hints"

    picture="$5/program-$2.png"
    colours=$("$4" "$window" "$picture" 3,3 268,444) || fail "no picture of the window"
    echo "picture: $picture"
    for spot in 3,3 268,444; do
        colour=$(echo "$colours" | awk -v spot="$spot" '$1 == spot { print $2 }')
        case $3 in
            skin) [ "$colour" != "#ffffff" ] || fail "the background at $spot is white: the skin was not applied" ;;
            no-skin) [ "$colour" = "#ffffff" ] || fail "the background at $spot is $colour, not white" ;;
        esac
    done

    settings="$work/config/Marrowind.conf"
    [ -f "$settings" ] || fail "no settings file $settings"
    grep -q '^Snapshot=..*' "$settings" || fail "the sample list was not recorded: $(cat "$settings")"

    kill "$program_pid"
    wait "$program_pid" 2>/dev/null || true
    program_pid=
}

# PNG width and height, from the header.
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{ print ($3 * 256 + $4) "x" ($7 * 256 + $8) }'
}

check_installed_layout() {
    prefix=$1
    app="$prefix/lib/tallowmere"
    [ -x "$app/tallowmere" ] || fail "no program in $app"
    for file in HAND-M.CUR drag.ico x/o.cjs; do
        [ -f "$app/$file" ] || fail "$file is not beside the program"
    done
    samples=$(find "$app/Samples" -name '*.mp3' | wc -l)
    [ "$samples" -ge 3 ] || fail "$samples sample files, expected at least 3"
    [ -L "$prefix/bin/tallowmere" ] || fail "no bin/tallowmere link"
    [ "$(readlink -f "$prefix/bin/tallowmere")" = "$(readlink -f "$app/tallowmere")" ] ||
        fail "bin/tallowmere does not lead to the program"

    desktop="$prefix/share/applications/org.tallowmere.Tallowmere.desktop"
    [ -f "$desktop" ] || fail "no desktop entry"
    for line in 'Name=Tallowmere' 'Exec=tallowmere %F' 'Icon=tallowmere' 'Categories=AudioVideo;Audio;' 'MimeType=audio/mpeg;'; do
        grep -qxF "$line" "$desktop" || fail "the desktop entry lacks $line"
    done
    command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is not installed (Debian: desktop-file-utils)"
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the entry"

    [ -f "$prefix/share/metainfo/org.tallowmere.Tallowmere.metainfo.xml" ] || fail "no AppStream data"

    icons=0
    for icon in "$prefix"/share/icons/hicolor/*/apps/tallowmere.png; do
        [ -f "$icon" ] || fail "no icons in share/icons/hicolor"
        folder=$(basename "$(dirname "$(dirname "$icon")")")
        [ "$(png_size "$icon")" = "$folder" ] || fail "$icon is $(png_size "$icon"), not $folder"
        icons=$((icons + 1))
    done
    [ "$icons" -ge 3 ] || fail "$icons icon sizes installed"
}

case ${1:-} in
    folder)
        [ $# -eq 5 ] || fail "usage: program_check.sh folder <built bin folder> <skin|no-skin> <screen_grab> <pictures folder>"
        built=$2
        app="$work/app"
        mkdir -p "$app"
        cp "$built/tallowmere" "$built/HAND-M.CUR" "$built/drag.ico" "$app/"
        cp -R "$built/Samples" "$app/"
        if [ "$3" = skin ]; then
            cp -R "$built/x" "$app/"
        fi
        run_program "$app/tallowmere" "$3" "$3" "$4" "$5"
        ;;
    installed)
        [ $# -eq 5 ] || fail "usage: program_check.sh installed <build folder> <cmake> <screen_grab> <pictures folder>"
        "$3" --install "$2" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
            fail "cmake --install failed: $(cat "$work/install.log")"
        check_installed_layout "$work/prefix"
        run_program "$work/prefix/bin/tallowmere" installed skin "$4" "$5"
        ;;
    layout)
        [ $# -eq 2 ] || fail "usage: program_check.sh layout <prefix>"
        check_installed_layout "$2"
        ;;
    *)
        fail "usage: program_check.sh folder|installed|layout ..."
        ;;
esac
echo "ok"
