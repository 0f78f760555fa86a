#!/usr/bin/env bash
# Opens, operates and closes ORVANE's editor in the VST3 SDK's editorhost sample, the SDK's reference
# host for a plug-in's editor and a host not built with JUCE, on an X display without a window manager:
#   tools/editorhost.sh [--host COMMAND] [--display DISPLAY] [--rounds N] [--screenshot FILE.png] PATH/TO/ORVANE.vst3
# Each round (twenty by default) starts the host on the module, checks that its window is 800 x 480 and
# drawn, clicks the "LISSA" tab and sees it lit, closes the window as a window manager's close button
# does and requires a clean exit (tools/editorhost/drive.py says how). One line says how many rounds were
# clean and how long they took; the output of failed rounds is kept in a log.
# The host is built first, if needed, from the SDK's unmodified sources in the shared folder beside the
# repository (tools/vst3sdk), into ORVANE_EDITORHOST_DIR (default: build/editorhost).
# --host runs another host instead, such as a Windows editorhost under tools/wine-run.sh (the module's
# path is added as its last argument); --display uses that X display, which must have no window
# manager, instead of a virtual display of the script's own; --screenshot keeps the editor as the last
# round saw it after the click.
set -euo pipefail

usage="usage: $0 [--host COMMAND] [--display DISPLAY] [--rounds N] [--screenshot FILE.png] PATH/TO/ORVANE.vst3"
host_command=()
display=""
driver_options=()
while [ $# -gt 1 ]; do
    case "$1" in
        --host) read -r -a host_command <<< "$2" ;;
        --display) display="$2" ;;
        --rounds) driver_options+=(--rounds "$2") ;;
        --screenshot) driver_options+=(--screenshot "$(realpath -m "$2")") ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
    shift 2
done
[ $# -eq 1 ] || { echo "$usage" >&2; exit 2; }
[ -d "$1" ] || { echo "no VST3 bundle at $1" >&2; exit 2; }
# Paths named relative to the caller's directory must survive the change of directory below.
module="$(realpath "$1")"
tools_dir="$(realpath -m "${ORVANE_EDITORHOST_DIR:-$(dirname "$0")/../build/editorhost}")"
cd "$(dirname "$0")/.."

./tools/setup.sh

if [ ${#host_command[@]} -eq 0 ]; then
    . ./tools/build-tool.sh
    build_tool editorhost "$PWD/tools/vst3sdk" editorhost -DVST3_SDK_SOURCE_DIR="$(realpath ..)/shared/vst3sdk-3.7.14" \
        -DORVANE_SDK_HOSTING_EXAMPLES=ON
    host_command=("$tools_dir/editorhost/bin/Release/editorhost")
fi

# One log per module, named after its path.
label="$(realpath --relative-to="$PWD" "$module" | tr -c 'A-Za-z0-9.\n' '_')"
log="$tools_dir/$label.editorhost.log"
mkdir -p "$tools_dir"

# Debian's Python, which has Debian's Xlib module, whatever python3 comes first on the PATH.
drive=(/usr/bin/python3 tools/editorhost/drive.py "${driver_options[@]}" -- "${host_command[@]}" "$module")
status=0
if [ -n "$display" ]; then
    DISPLAY="$display" "${drive[@]}" > "$log" 2>&1 || status=$?
else
    # xvfb-run starts a bare X server: no window manager has defined its atoms there.
    env -i PATH="$PATH" HOME="$HOME" ${TMPDIR:+TMPDIR="$TMPDIR"} ${WINEPREFIX:+WINEPREFIX="$WINEPREFIX"} \
        xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" "${drive[@]}" > "$log" 2>&1 || status=$?
fi

if [ "$status" -eq 0 ]; then
    verdict="ok"
else
    verdict="FAILED"
    # Each way the rounds failed, once, with how often.
    sed -n 's/^round [0-9]*: //p' "$log" | sort | uniq -c | sort -rn >&2
fi
echo "editorhost on $module: $(tail -n 1 "$log"); $verdict (log: $log)"
exit "$status"
