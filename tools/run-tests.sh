#!/usr/bin/env bash
# Builds everything in Release and runs every test through CTest on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build --config Release -j"$(nproc)"
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    ctest --test-dir build --build-config Release --output-on-failure
