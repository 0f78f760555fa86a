#!/usr/bin/env bash
# The Windows module's editor in the VST3 SDK's editorhost (built for Windows from the SDK's unmodified
# sources, once, into build-windows/editorhost), under Wine on a virtual display without a window
# manager, round after round: editorhost opens the editor, orvane_editorhost_driver checks that it is
# 800 x 480 and drawn, clicks a tab and sees it lit after a forced redraw, and closes the window as a
# window manager's close button does; editorhost must then exit cleanly (status 0) within the time
# limit. Fails on the first round that does not pass:
#   tests/windows/editorhost-rounds.sh [ROUNDS] [PATH/TO/ORVANE.vst3]
# Default: 20 rounds of the bundle tools/build-windows.sh made.
set -euo pipefail
if [ -z "${ORVANE_ON_VIRTUAL_DISPLAY:-}" ]; then
    exec env ORVANE_ON_VIRTUAL_DISPLAY=1 xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" "$0" "$@"
fi
rounds="${1:-20}"
bundle="$(realpath "${2:-$(dirname "$0")/../../build-windows/ORVANE_artefacts/Release/VST3/ORVANE.vst3}")"
cd "$(dirname "$0")/../.."
round_time_limit=60

driver=build-windows/tests/windows/orvane_editorhost_driver.exe
[ -f "$driver" ] || { echo "no $driver: build the target orvane_editorhost_driver in build-windows" >&2; exit 2; }

# ---- editorhost, built once -----------------------------------------------------------------------
tools_dir="$PWD/build-windows"
source tools/build-tool.sh
build_tool editorhost "$PWD/tools/vst3sdk" editorhost -DVST3_SDK_SOURCE_DIR="$(realpath ..)/shared/vst3sdk-3.7.14" \
    -DORVANE_SDK_HOSTING_EXAMPLES=ON -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake"
editorhost="$tools_dir/editorhost/bin/editorhost.exe"

# ---- The rounds, in one Wine session ---------------------------------------------------------------
export WINEPREFIX="${WINEPREFIX:-$PWD/build-windows/wine}"
export WINEDEBUG=-all WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
module="$(./tools/wine-run.sh winepath -w "$bundle")"
log=build-windows/editorhost-rounds.log
: > "$log"
# One Wine server for every round: both programs of a round meet there, and no round waits for the
# previous one's server to end.
wineserver -p
trap 'wineserver -k 2> /dev/null || true' EXIT

start=$SECONDS
for round in $(seq 1 "$rounds"); do
    echo "---- round $round" >> "$log"
    timeout --kill-after=10 "$round_time_limit" wine "$editorhost" "$module" >> "$log" 2>&1 &
    host_pid=$!
    driver_status=0
    timeout --kill-after=10 "$round_time_limit" wine "$driver" >> "$log" 2>&1 || driver_status=$?
    host_status=0
    wait "$host_pid" || host_status=$?
    if [ "$driver_status" -ne 0 ] || [ "$host_status" -ne 0 ]; then
        grep -E '^(ok|FAILED|clicked)' <(sed -n "/^---- round $round\$/,\$p" "$log" | tr -d '\r') >&2 || true
        echo "editorhost round $round FAILED: the driver exited with $driver_status, editorhost with $host_status (log: $log)" >&2
        exit 1
    fi
done
echo "editorhost under Wine: $rounds rounds of open, check, click, close and clean exit in $((SECONDS - start)) s (log: $log)"
