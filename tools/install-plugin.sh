#!/usr/bin/env bash
# Builds ORVANE.vst3 in Release, installs it into the user's VST3 folder, then shows the plug-in at
# work without a DAW: orvane-demo plays the built-in test signal through it and draws its window.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build --config Release --target ORVANE_VST3 orvane_demo -j"$(nproc)"

bundle="build/ORVANE_artefacts/Release/VST3/ORVANE.vst3"
destination="$HOME/.vst3"
mkdir -p "$destination"
rm -rf "$destination/ORVANE.vst3"
cp -R "$bundle" "$destination/"
echo "Installed ORVANE.vst3 into $destination/ORVANE.vst3"

echo
./build/tools/orvane-demo --out build/demo
echo "The editor in each display mode: build/demo/orvane-{wave,rms,peak,lissa}.png"
