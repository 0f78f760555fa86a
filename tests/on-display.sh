#!/usr/bin/env bash
# Runs a test program that opens real windows: on the caller's X display when there is one, otherwise
# on a virtual display of its own, so that plain `ctest` works on a machine without a screen.
#   tests/on-display.sh PROGRAM [ARGUMENTS...]
set -euo pipefail

if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi
if ! command -v xvfb-run > /dev/null; then
    echo "skipped: this test opens windows and needs an X display, or xvfb-run to make one (Debian's" \
         "xvfb, which tools/setup.sh installs)" >&2
    exit 77
fi
exec xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" "$@"
