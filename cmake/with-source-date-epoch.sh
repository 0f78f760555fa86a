#!/usr/bin/env bash
# Runs a compilation (the compiler, or ccache and the compiler) with SOURCE_DATE_EPOCH set from the file
# that configuring the build wrote; the compiler takes __DATE__ and __TIME__ from it:
#   with-source-date-epoch.sh EPOCH_FILE COMMAND...
# Named in the build rules, the time stamp would change them at every commit and make every target
# link again; read from the file, it changes nothing else.
set -euo pipefail

SOURCE_DATE_EPOCH="$(< "$1")"
export SOURCE_DATE_EPOCH
exec "${@:2}"
