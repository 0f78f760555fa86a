#!/usr/bin/env bash
# Builds ORVANE.vst3 in Release and makes the Debian package orvane-vst3 of it with CPack: the module
# in /usr/lib/vst3, its dependencies on the system's libraries found by dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build --config Release --target ORVANE_VST3 -j"$(nproc)"

folder="$PWD/build/package"
rm -f "$folder"/*.deb
./packaging/pack-deb.sh build "$folder"
package="$(echo "$folder"/*.deb)"

echo
echo "Made $package"
echo "Install it with:"
echo "  sudo apt install $package"
