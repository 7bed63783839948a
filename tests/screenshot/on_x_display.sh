#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on an Xvfb display of its own and gives back its exit status.
#
#   on_x_display.sh <command> [arguments...]
#
# The server picks a free display number itself (-displayfd) instead of guessing one from
# lock files, and it is ended and waited for before this returns: a server still going
# away can otherwise take the socket of the next check's server on the same number with it.
set -eu

work=$(mktemp -d "${TMPDIR:-/tmp}/tallowmere-x.XXXXXX")
server_pid=
cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$work/display" 2>"$work/server.log" &
server_pid=$!

# The server writes its display number once it accepts connections.
tries=0
until grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; do
    if ! kill -0 "$server_pid" 2>/dev/null; then
        echo "FAIL: Xvfb ended during start-up:" >&2
        cat "$work/server.log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 300 ]; then
        echo "FAIL: Xvfb gave no display number in 30 seconds" >&2
        exit 1
    fi
    sleep 0.1
done

status=0
DISPLAY=":$(cat "$work/display")" "$@" || status=$?
exit "$status"
