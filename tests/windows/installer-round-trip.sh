#!/usr/bin/env bash
# The Windows installer's round trip under Wine, as a user makes it: installs silently, checks that the
# bundle sits in Common Files\VST3 as built and that Steinberg's validator finds it there, validates the
# installed module with both validators (tools/validate.sh --windows), then uninstalls silently and checks
# that the files, folders and registry entries the installer made are gone and nothing else changed:
#   tests/windows/installer-round-trip.sh [INSTALLER.exe]
# Default installer: the one tools/build-windows.sh made in build-windows. Uses Wine's prefix of
# tools/wine-run.sh. Exits non-zero on the first check that fails.
set -euo pipefail
cd "$(dirname "$0")/../.."

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)"
installer="$(realpath "${1:-build-windows/ORVANE-$version-windows-x64-setup.exe}")"
built_bundle="build-windows/ORVANE_artefacts/Release/VST3/ORVANE.vst3"
validator="build-windows/validators/vst3sdk/bin/validator.exe"

export WINEPREFIX="${WINEPREFIX:-$PWD/build-windows/wine}"
program_files="$WINEPREFIX/drive_c/Program Files"
installed_bundle="$program_files/Common Files/VST3/ORVANE.vst3"
uninstaller="$program_files/Brisendal/ORVANE/Uninstall ORVANE.exe"
uninstall_keys='[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\'
orvane_key="${uninstall_keys}Brisendal ORVANE]"

fail() {
    echo "installer round trip FAILED: $*" >&2
    exit 1
}

# What an install may touch: the files under Program Files and the keys of installed programs.
snapshot() {
    find "$program_files" -printf '%P\n' | sort
    { grep -F "$uninstall_keys" "$WINEPREFIX/system.reg" || true; } | cut -d ']' -f 1 | sort
}

# The prefix exists, Wine's server has ended and the registry is on disk before the first look.
./tools/wine-run.sh cmd /c exit 0
[ ! -e "$installed_bundle" ] || fail "a bundle is installed already at $installed_bundle"
before="$(snapshot)"

./tools/wine-run.sh "$installer" /S || fail "the installer exited with status $?"
diff -r "$built_bundle" "$installed_bundle" > /dev/null || fail "the installed bundle differs from $built_bundle"
[ -f "$uninstaller" ] || fail "no uninstaller at $uninstaller"
grep -qF "$orvane_key" "$WINEPREFIX/system.reg" || fail "the installer registered no uninstaller"
echo "installed: $installed_bundle as built, the uninstaller and its registry entry in place"

# Both validators on the installed module (the tools are built first if needed), then the validator's
# own search of the folders where Windows hosts look for VST3 modules. The uninstall runs whatever they
# say, so that a failed run leaves the prefix as it found it.
validated=0
./tools/validate.sh --windows "$installed_bundle" || validated=$?
listing="$(./tools/wine-run.sh "$validator" -list 2>&1)" || true
listed="$(grep -i 'Common Files[\\/]VST3[\\/]ORVANE\.vst3' <<< "$listing" | head -n 1)" || true

./tools/wine-run.sh "$uninstaller" /S || fail "the uninstaller exited with status $?"
after="$(snapshot)"
[ ! -e "$installed_bundle" ] || fail "the uninstaller left $installed_bundle"
! grep -qF "$orvane_key" "$WINEPREFIX/system.reg" || fail "the uninstaller left its registry entry"
[ "$before" = "$after" ] || fail "the uninstall left these changes: $(diff <(echo "$before") <(echo "$after") | grep '^[<>]')"
echo "uninstalled: no file, folder or registry entry of the installer is left"

[ "$validated" -eq 0 ] || fail "the validators rejected the installed module"
[ -n "$listed" ] || fail "the validator's list of installed plug-ins does not hold ORVANE: $listing"
echo "the validator lists the installed module: $listed"
echo "installer round trip: ok"
