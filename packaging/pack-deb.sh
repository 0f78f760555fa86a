#!/usr/bin/env bash
# Makes the Debian package of a built build folder with CPack:
#   packaging/pack-deb.sh BUILD_FOLDER OUTPUT_FOLDER [CPACK_COMMAND]
# CPack gives the folders and archive members it makes the caller's umask, so it runs under 022, as
# dpkg-buildpackage does: one build then packs to the same bytes for every caller.
set -euo pipefail

umask 022
exec "${3:-cpack}" --config "$1/CPackConfig.cmake" -G DEB -B "$2"
