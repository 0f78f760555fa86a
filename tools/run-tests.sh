#!/usr/bin/env bash
# Builds everything in Release and runs every test through CTest on a virtual display.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build --config Release -j"$(nproc)"
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    ctest --test-dir build --build-config Release --output-on-failure

# ---- ThreadSanitizer: the metering engine's tests again, in a separate instrumented build ----------
# Only the tests binary is built there; the audio and message threads meet in these tests.
engine_tests='MeteringEngine.*:DisplayHistory.*'
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Release -DORVANE_SANITIZER=thread -DORVANE_BUILD_BENCHMARKS=OFF > /dev/null
cmake --build build-tsan --target orvane_tests -j"$(nproc)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    build-tsan/tests/orvane_tests --gtest_filter="$engine_tests"
