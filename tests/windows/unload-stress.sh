#!/usr/bin/env bash
# Loads the Windows module, opens and closes its editor and unloads it, round after round, under Wine on
# a virtual display (orvane_unload_stress_host, built in build-windows), and counts the rounds that
# crashed and those after which a thread of the module was still running when the module was unloaded.
# A crash ends the host's process; the next one goes on with the rounds left. Fails if any round did
# either, or left the module loaded after unloading it (the host says what held it):
#   tests/windows/unload-stress.sh [ROUNDS] [PATH/TO/ORVANE.vst3]
# Default: 300 rounds of the bundle tools/build-windows.sh made.
set -euo pipefail
# The rounds run on a virtual display of their own, with no window manager, as on a build machine.
if [ -z "${ORVANE_ON_VIRTUAL_DISPLAY:-}" ]; then
    exec env ORVANE_ON_VIRTUAL_DISPLAY=1 xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" "$0" "$@"
fi
rounds="${1:-300}"
bundle="$(realpath "${2:-$(dirname "$0")/../../build-windows/ORVANE_artefacts/Release/VST3/ORVANE.vst3}")"
cd "$(dirname "$0")/../.."

host=build-windows/tests/windows/orvane_unload_stress_host.exe
[ -f "$host" ] || { echo "no $host: build the target orvane_unload_stress_host in build-windows" >&2; exit 2; }
export WINEPREFIX="${WINEPREFIX:-$PWD/build-windows/wine}"
module="$(./tools/wine-run.sh winepath -w "$bundle/Contents/x86_64-win/$(basename "$bundle")")"
log=build-windows/unload-stress.log

: > "$log"
start=$SECONDS
ran=0 crashes=0 threads=0
while [ "$ran" -lt "$rounds" ]; do
    output="$(./tools/wine-run.sh "$host" "$module" "$((rounds - ran))" 2>&1)" || true
    printf '%s\n' "$output" >> "$log"
    last="$(grep -oE '^round [0-9]+ (ok|leaves|CRASHED|FAILED)' <<< "$output" | tail -n 1)" || true
    [ -n "$last" ] || { echo "the host ran no round (log: $log)" >&2; exit 1; }
    threads=$((threads + $(grep -cE '^round [0-9]+ leaves' <<< "$output" || true)))
    ran=$((ran + $(awk '{ print $2 }' <<< "$last")))
    case "$last" in
        *CRASHED) crashes=$((crashes + 1)) ;;
        *FAILED) echo "$(grep -m 1 -E '^round [0-9]+ FAILED' <<< "$output" | tr -d '\r') (log: $log)" >&2; exit 1 ;;
    esac
done
elapsed=$((SECONDS - start))
echo "unload stress: $ran rounds in ${elapsed} s, $crashes crashed, $threads left a thread of the module running after unloading it (log: $log)"
[ "$crashes" -eq 0 ] && [ "$threads" -eq 0 ]
