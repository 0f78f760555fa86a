#!/usr/bin/env bash
# Cross-builds ORVANE.vst3 for 64-bit Windows from the same sources, with Debian's MinGW-w64 tool chain
# and Debian's JUCE 7.0.5, and the NSIS installer that puts it into C:\Program Files\Common Files\VST3:
#   tools/build-windows.sh
# On a fresh Debian 12 machine it first installs what it needs (tools/setup-windows.sh). The build goes to
# build-windows, the static libraries it links to build-windows-deps; it ends by printing where the
# bundle and the installer are.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup-windows.sh
cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DORVANE_WINDOWS_PREFIX="$PWD/build-windows-deps/prefix" -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/tools/wine-run.sh" \
    > /dev/null
cmake --build build-windows --target ORVANE_VST3 orvane_installer -j"$(nproc)"

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)"
echo
echo "Windows bundle:    $PWD/build-windows/ORVANE_artefacts/Release/VST3/ORVANE.vst3"
echo "Windows installer: $PWD/build-windows/ORVANE-$version-windows-x64-setup.exe"
echo "On Windows, run the installer (with /S it installs without asking): it puts ORVANE.vst3 into"
echo "C:\\Program Files\\Common Files\\VST3 and adds ORVANE to the installed apps, whence it uninstalls."
