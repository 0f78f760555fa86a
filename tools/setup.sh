#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, skipping those already present:
#   tools/setup.sh [--windows]
# --windows adds the MinGW-w64 tool chain, Wine, NSIS and pefile, for the Windows build and its checks
# (tools/setup-windows.sh).
set -euo pipefail

packages=(
    build-essential cmake pkg-config ccache
    juce-modules-source
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxdamage-dev libxtst-dev
    libasound2-dev libgl-dev
    fonts-jetbrains-mono fonts-sora
    libgtest-dev libgmock-dev libbenchmark-dev
    lv2-dev x42-plugins
    xvfb xauth
    dpkg-dev file lintian
    libexpat1-dev
    clang libclang-rt-14-dev
    zlib1g-dev libflac-dev libvorbis-dev libogg-dev
    patch
    libgtkmm-3.0-dev python3-xlib  # the VST3 SDK's editorhost and its driver (tools/editorhost.sh)
)
if [ "${1:-}" = --windows ]; then
    packages+=(
        g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools libz-mingw-w64-dev
        wine nsis python3-pefile
    )
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
else
    sudo=(sudo)
fi

echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
