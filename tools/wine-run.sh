#!/usr/bin/env bash
# Runs one Windows program under Wine in the project's own Wine prefix (build-windows/wine, made on first
# use), quietly, and waits until Wine's server has ended, so that the next Wine program starts afresh
# (on the display DISPLAY names, if any):
#   tools/wine-run.sh PROGRAM.exe [ARGUMENTS...]
# The build uses it as the emulator that runs the Windows tests; WINEPREFIX chooses another prefix.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM.exe [ARGUMENTS...]" >&2; exit 2; }

export WINEPREFIX="${WINEPREFIX:-$(realpath -m "$(dirname "$0")/../build-windows/wine")}"
export WINEDEBUG=-all
# Wine's offers to install Mono and Gecko, which none of these programs uses, are never made.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot --init > /dev/null 2>&1 || true
    wineserver -w
fi

status=0
wine "$@" || status=$?
# After a program without a display, Wine's server lingers for a few seconds; a program started in
# that time can hang.
wineserver -w
exit "$status"
