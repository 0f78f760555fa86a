#!/usr/bin/env bash
# One check of the Debian package that CPack made, as Debian and a user would see it:
#   check-package.sh contents|depends|lintian|hosted|repeatable|pathless PACKAGE_FOLDER VERSION \
#       HOST_TEST_PROGRAM SOURCE_FOLDER BUILD_FOLDER CPACK_COMMAND
#   check-package.sh moduleinfo PACKAGE_FOLDER VERSION MODULEINFOTOOL SOURCE_FOLDER BUILD_FOLDER CPACK_COMMAND
# The package's files are unpacked into a temporary folder, never installed on this machine.
set -euo pipefail

check="$1"
name="orvane-vst3"
package="$2/${name}_${3}_$(dpkg --print-architecture).deb"
host_tests="$4"
moduleinfotool="$4"
source_folder="$5"
build_folder="$6"
cpack="$7"
bundle="usr/lib/vst3/ORVANE.vst3"
module="$bundle/Contents/$(uname -m)-linux/ORVANE.so"

fail() {
    echo "$*" >&2
    exit 1
}

unpack() {
    unpacked="$(mktemp -d)"
    trap 'rm -rf "$unpacked"' EXIT
    dpkg-deb -x "$package" "$unpacked"
}

# The bundle and the package's documents; folders only on the way to them.
check_contents() {
    local wanted=("./$module" "./$bundle/Contents/Resources/moduleinfo.json" "./usr/share/doc/$name/copyright"
                  "./usr/share/doc/$name/changelog.gz")
    local listed entry
    listed="$(dpkg-deb --contents "$package" | awk '{ print $6 }')"
    echo "$listed"

    for entry in "${wanted[@]}"; do
        grep -qxF "$entry" <<< "$listed" || fail "missing: $entry"
    done
    while read -r entry; do
        case "$entry" in
            "./$bundle/"*) ;;
            */) printf '%s\n' "${wanted[@]}" | grep -q "^${entry//./\\.}" || fail "unexpected folder: $entry" ;;
            *) printf '%s\n' "${wanted[@]}" | grep -qxF "$entry" || fail "unexpected file: $entry" ;;
        esac
    done <<< "$listed"
}

# dpkg records a library under /lib or /usr/lib, whichever its package ships; ldd may show either.
owner_of() {
    local path
    for path in "$1" "/usr${1#/usr}" "${1#/usr}"; do
        dpkg -S "$path" 2>/dev/null | cut -d: -f1 && return
    done
    fail "no package owns $1"
}

package_names() {
    tr ',|' '\n\n' | awk 'NF { print $1 }' | sort -u
}

# Each library the module links is owned by a package it depends on; a library that comes in through
# another (libbrotli through libfreetype) by one of those packages' own dependencies.
check_depends() {
    unpack
    local depends needed reachable line soname path owner
    depends="$(dpkg-deb --field "$package" Depends | package_names)"
    needed="$(objdump -p "$unpacked/$module" | awk '$1 == "NEEDED" { print $2 }')"
    reachable="$( (echo "$depends"; dpkg-query -W -f='${Depends}\n' $depends) | package_names)"
    echo "Depends: $(echo $depends)"

    [ -n "$needed" ] || fail "the module links no library"
    while read -r line; do
        [[ "$line" == *"not found"* ]] && fail "ldd: $line"
        soname="${line%% *}"
        path="$(awk '$2 == "=>" { print $3; exit } $1 ~ /^\// { print $1 }' <<< "$line")"
        [ -n "$path" ] || continue # the kernel's vDSO
        owner="$(owner_of "$path")"
        echo "${soname##*/} ($path): $owner"
        if grep -qxF "${soname##*/}" <<< "$needed"; then
            grep -qxF "$owner" <<< "$depends" || fail "Depends lacks $owner, which owns ${soname##*/}"
        else
            grep -qxF "$owner" <<< "$reachable" || fail "nothing in Depends brings $owner, which owns ${soname##*/}"
        fi
    done < <(ldd "$unpacked/$module" | sed 's/^[[:space:]]*//')
}

# No error or warning; a tag overridden in the package shows as such and passes.
check_lintian() {
    lintian --fail-on error,warning --show-overrides "$package"
}

check_hosted() {
    unpack
    ORVANE_VST3_BUNDLE="$unpacked/$bundle" "$host_tests"
}

# The SDK's tool compares the packaged moduleinfo.json with the factory of the packaged module.
check_moduleinfo() {
    unpack
    "$moduleinfotool" -validate -path "$unpacked/$bundle"
}

# The same bytes again from the same build: packed once more, at least a second later (the clock must
# not reach the package), into another folder and under a umask that would leave new folders
# unreadable to others.
check_repeatable() {
    again="$(mktemp -d)"
    trap 'rm -rf "$again"' EXIT
    sleep 1
    (umask 077 && "$source_folder/packaging/pack-deb.sh" "$build_folder" "$again" "$cpack" > /dev/null)
    cmp "$package" "$again/${package##*/}" || fail "packed twice, the package differs"
}

# The files name neither the folder they were built in nor the sources' folder, so that another
# folder gives the same bytes.
check_pathless() {
    unpack
    local folder
    for folder in "$build_folder" "$source_folder"; do
        if grep -rlF "$folder/" "$unpacked"; then
            fail "the files above hold the path $folder"
        fi
    done
}

case "$check" in
    contents | depends | lintian | hosted | moduleinfo | repeatable | pathless) "check_$check" ;;
    *) fail "unknown check: $check" ;;
esac
