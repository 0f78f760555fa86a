#!/usr/bin/env bash
# Builds everything in Release and runs every test through CTest on a virtual display, then runs
# the editor's lifecycle tests again under AddressSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build --config Release -j"$(nproc)"
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    ctest --test-dir build --build-config Release --output-on-failure

# ---- AddressSanitizer ----------------------------------------------------------------------
# Opening and closing the editor while audio runs, and calls posted to an editor that is gone,
# in a Debug build of its own with AddressSanitizer and LeakSanitizer. Debug also turns on JUCE's
# leak detector, which reports leaked objects on the way out instead of failing, so its report
# fails the step.
sanitizer_flags="-fsanitize=address -fno-omit-frame-pointer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DORVANE_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS="$sanitizer_flags" -DCMAKE_C_FLAGS="$sanitizer_flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address" > /dev/null
cmake --build build-asan --target orvane_tests -j"$(nproc)"

asan_log="build-asan/editor-lifecycle.log"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    build-asan/tests/orvane_tests --gtest_filter='EditorLifecycleTest.*' 2>&1 | tee "$asan_log"

if grep -q "Leaked objects detected" "$asan_log"; then
    echo "JUCE's leak detector found leaked objects (see above)" >&2
    exit 1
fi
