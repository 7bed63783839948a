#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when Depends does not name lame, whose installed program the window copies as its
# decoder, or when a library linked by a program in the package, or by one of the two tools
# the window writes out at run time (the copy of lame and aacenc), comes from a Debian package
# that the package's Depends does not name, neither itself nor through a package it names that
# depends on it. Only the libraries a file names itself (NEEDED) count; what those libraries
# need, their own packages bring.
#
#   depends_check.sh <package.deb> <tool_export>
set -eu

deb=$1
tool_export=$2
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ -f "$deb" ] || fail "no package $deb: make it first with cmake --build build --target package"

work=$(mktemp -d "${TMPDIR:-/tmp}/tallowmere-depends.XXXXXX")
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
mkdir "$work/tools"
"$tool_export" "$work/tools" || fail "the tools could not be written out"
[ -x "$work/tools/lame" ] && [ -x "$work/tools/aacenc" ] || fail "tool_export did not write lame and aacenc"

# Package names in a Depends field, alternatives included, without versions or architectures.
names() {
    tr ',|' '\n\n' | sed 's/^ *//; s/[ (:].*//' | sed '/^$/d'
}
depends=$(dpkg-deb -f "$deb" Depends | names)
echo "Depends: $(echo "$depends" | tr '\n' ' ')"
echo "$depends" | grep -qxF lame || fail "Depends does not name lame, whose program the window copies as its decoder"
# A package Depends names brings the packages it depends on itself: Debian's libtag1v5, which
# dpkg-shlibdeps names for libtag.so.1, depends on libtag1v5-vanilla, which holds that file.
brought=$(for package in $depends; do dpkg-query -W -f='${Depends}\n' "$package" 2>/dev/null || true; done | names)

# The Debian package that owns a library file; the merged /usr means a file may be
# recorded under /lib or /usr/lib, by its link name or by the file it leads to.
owner() {
    for candidate in "$1" "/usr$1" "${1#/usr}" "$(readlink -f "$1")"; do
        package=$(dpkg -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1) || true
        if [ -n "$package" ]; then
            echo "$package"
            return
        fi
    done
}

is_elf() {
    [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = "177ELF" ]
}

binaries=$(find "$work/root" "$work/tools" -type f | while read -r file; do is_elf "$file" && echo "$file"; done)
[ -n "$binaries" ] || fail "no programs found"
missing=0
for binary in $binaries; do
    needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
    [ -n "$needed" ] || fail "${binary#$work/} names no library"
    for library in $needed; do
        path=$(ldd "$binary" | awk -v name="$library" '$1 == name && $3 ~ /^\// { print $3; exit }')
        [ -n "$path" ] || fail "${binary#$work/}: $library is not found on this system"
        package=$(owner "$path")
        [ -n "$package" ] || fail "${binary#$work/}: no Debian package owns $path"
        if echo "$depends" | grep -qxF "$package"; then
            echo "${binary#$work/}: $library ($package)"
        elif echo "$brought" | grep -qxF "$package"; then
            echo "${binary#$work/}: $library ($package, which a package Depends names depends on)"
        else
            echo "MISSING ${binary#$work/}: $library comes from $package, which Depends does not name" >&2
            missing=$((missing + 1))
        fi
    done
done
[ "$missing" -eq 0 ] || fail "$missing libraries come from packages missing from Depends"
echo "ok"
