#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package on its own: unpacked with dpkg-deb -x into a fresh root, its
# programs run from there (--version, a refused argument, the command line on two of the
# sample files, the window's first start offscreen), its files
# have the installed layout, and desktop-file-validate, appstreamcli and lintian accept
# the desktop entry, the AppStream data and the package.
#
#   install_check.sh <package.deb> <program_check.sh>
set -eu

deb=$1
program_check=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/tallowmere-package.XXXXXX")
window_pid=
cleanup() {
    if [ -n "$window_pid" ]; then
        kill "$window_pid" 2>/dev/null || true
        wait "$window_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ -f "$deb" ] || fail "no package $deb: make it first with cmake --build build --target package"

root="$work/root"
dpkg-deb -x "$deb" "$root"
usr="$root/usr"
version=$(dpkg-deb -f "$deb" Version)
echo "package $(dpkg-deb -f "$deb" Package) $version, $(du -k "$deb" | cut -f1) kB"

/bin/sh "$program_check" layout "$usr" >/dev/null || fail "the unpacked files do not have the installed layout"

# One version everywhere: the package, --version and the AppStream release.
[ "$("$usr/bin/tallowmere" --version)" = "tallowmere $version" ] ||
    fail "tallowmere --version says '$("$usr/bin/tallowmere" --version)', the package is $version"
metainfo="$usr/share/metainfo/org.tallowmere.Tallowmere.metainfo.xml"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream data has no release $version"

# A refused argument ends before any window: without a display, opening one would abort.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$usr/bin/tallowmere" --no-such-option \
    >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 2 ] || fail "tallowmere --no-such-option ended with $status, not 2: $(cat "$work/err")"
grep -q "Unknown option 'no-such-option'" "$work/err" || fail "no clear message: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "a refused argument wrote to standard output"

programs="tallowmere tallowmere-cli"
[ -x "$usr/bin/tallowmere-cli" ] || fail "the package has no tallowmere-cli"
[ "$("$usr/bin/tallowmere-cli" --version | head -n 1)" = "tallowmere-cli $version" ] ||
    fail "tallowmere-cli --version does not say $version"
mkdir "$work/converted"
set -- "$usr"/lib/tallowmere/Samples/*.mp3
"$usr/bin/tallowmere-cli" --quiet -o "$work/converted" "$1" "$2" || fail "tallowmere-cli failed on two sample files"
for source in "$1" "$2"; do
    result="$work/converted/$(basename "$source" .mp3).aac"
    [ -s "$result" ] || fail "tallowmere-cli made no $result"
done
[ -f "$usr/share/bash-completion/completions/tallowmere-cli" ] || fail "no bash completion for tallowmere-cli"
grep -q '<binary>tallowmere-cli</binary>' "$metainfo" || fail "the AppStream data does not provide tallowmere-cli"
echo "tallowmere-cli converted two sample files"

for program in $programs; do
    page="$usr/share/man/man1/$program.1.gz"
    [ -f "$page" ] || fail "no manual page $program(1)"
    gzip -dc "$page" | grep -q "$program $version" || fail "$program(1) does not name version $version"
    gzip -dc "$page" | grep -qF -- '\-\-help' || fail "$program(1) does not list --help"
done

# The window's first start, offscreen, with a fresh home: it finds the sample files
# beside itself and records them in its settings.
mkdir -p "$work/home" "$work/config"
env -u TEMP HOME="$work/home" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen \
    "$usr/bin/tallowmere" >"$work/window.log" 2>&1 &
window_pid=$!
settings="$work/config/Marrowind.conf"
tries=0
until [ -f "$settings" ] && grep -q '^Snapshot=..*' "$settings"; do
    kill -0 "$window_pid" 2>/dev/null || fail "the window ended during its first start: $(cat "$work/window.log")"
    tries=$((tries + 1))
    [ "$tries" -le 150 ] || fail "the sample list was not recorded within 30 seconds: $(cat "$work/window.log")"
    sleep 0.2
done
sleep 1
kill -0 "$window_pid" 2>/dev/null || fail "the window ended after its first start: $(cat "$work/window.log")"
kill "$window_pid"
wait "$window_pid" 2>/dev/null || true
window_pid=
echo "the window started offscreen and found its sample files"

desktop-file-validate "$usr/share/applications/org.tallowmere.Tallowmere.desktop" || fail "desktop-file-validate rejects the entry"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the AppStream data"
# Errors and warnings fail. Shown overrides would count as failures, so the package's
# overrides are listed, with their reasons, by a second run.
lintian --fail-on error,warning --info "$deb" || fail "lintian reports errors or warnings"
echo "lintian overrides:"
lintian --show-overrides --fail-on none "$deb" 2>/dev/null | grep -E '^(N|O):' || echo "(none)"
echo "ok"
