#!/usr/bin/env bash
# Runs the unit tests and the host tests (against a module built there) under AddressSanitizer and
# UndefinedBehaviorSanitizer, saved states and a host's calls under libFuzzer (through the loader and
# through the VST3 entry points hosts call), all from one instrumented build, and the metering engine's
# tests and the host tests (against a module built there) under ThreadSanitizer in a build of its own, then
# builds everything in Release and runs every test through CTest on a virtual display. Then Steinberg's
# VST3 validator and pluginval load the Release module and the one unpacked from the Debian package
# (tools/validate.sh), the VST3 SDK's editorhost opens, operates and closes the editor of each module
# built here on a display without a window manager (tools/editorhost.sh), and the run ends with one line
# counting the modules the validators and editorhost accepted.
# The Windows leg cross-builds the Windows module, its installer and the tests that need no display in
# one build (build-windows), runs those tests under Wine, checks the module's exports, imports and
# version resource, opens, operates and closes the editor twenty times in the VST3 SDK's editorhost (built
# for Windows) and loads and unloads the module with its editor thirty times in a host of ours,
# all under Wine, and makes the installer's round trip under Wine, in which both validators (built for
# Windows) check the installed module.
# With ORVANE_JUCE8_DIR naming a JUCE 8 tree, a Release build against that tree runs every test as well
# (in build-juce8, before the default build's tests), and its module is validated too.
set -euo pipefail
# A tree named relative to the caller's directory must survive the change of directory below.
juce8_dir="${ORVANE_JUCE8_DIR:+$(realpath "$ORVANE_JUCE8_DIR")}"
cd "$(dirname "$0")/.."

./tools/setup.sh

# ---- AddressSanitizer and UndefinedBehaviorSanitizer: the unit tests, then libFuzzer -------------
# One build with clang, everything instrumented (JUCE and its VST3 wrapper too), serves the unit tests
# and the fuzz targets. Any undefined behaviour aborts, and LeakSanitizer reports what the tests leave
# allocated. Every unit test runs, the editor opened and closed while audio runs and calls posted to an
# editor that is gone among them, but the one that makes allocations fail on purpose: JUCE's XML and
# ValueTree code leaks what it built when an allocation throws.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DORVANE_FUZZ=ON \
    -DORVANE_BUILD_TESTS=ON -DORVANE_BUILD_BENCHMARKS=OFF > /dev/null
cmake --build build-fuzz --target orvane_tests orvane_state_fuzzer orvane_vst3_state_fuzzer \
    orvane_host_behaviour_fuzzer orvane_host_tests -j"$(nproc)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    build-fuzz/tests/orvane_tests --gtest_filter='-OrvaneAudioProcessorOutOfMemory.*'
# The module built here, instrumented like everything else, loaded by the host tests built here: the
# VST3 interfaces, states, the editor on a host's run loop and in JUCE's host, and many instances
# processed in parallel while their editors open and close.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    build-fuzz/tests/host/orvane_host_tests_artefacts/Release/orvane_host_tests

# A minute per fuzz target, from the committed seeds. One target calls the state loader directly; one
# hands saved states to the plug-in through the VST3 interfaces, as hosts restore a project; one plays
# the host through those interfaces: setups, bus arrangements, activation, blocks of hostile audio with
# automation, saves and loads. A crash, a sanitizer report, a failed check or an input that takes
# longer than the timeout (a hang) stops a target with the input printed and written to build-fuzz/,
# and fails the step.
fuzz() {
    local target="$1" seeds="$2"
    shift 2
    mkdir -p "build-fuzz/$seeds"
    "build-fuzz/tests/fuzz/$target" -max_total_time=60 -timeout=5 -print_final_stats=1 "$@" \
        -artifact_prefix=build-fuzz/ "build-fuzz/$seeds" "tests/fuzz/$seeds"
}
fuzz orvane_state_fuzzer corpus -dict=tests/fuzz/state.dict
fuzz orvane_vst3_state_fuzzer vst3-corpus -dict=tests/fuzz/state.dict
fuzz orvane_host_behaviour_fuzzer host-corpus

# ---- ThreadSanitizer: the metering engine's tests and the host tests, in a separate instrumented build --
# The unit tests, the module and the host tests are built there; the audio and message threads meet in
# the engine's tests, and a host's audio threads, its message thread and the module's own threads in the
# host tests, many instances processed in parallel among them.
engine_tests='MeteringEngine.*:DisplayHistory.*'
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Release -DORVANE_SANITIZER=thread -DORVANE_BUILD_BENCHMARKS=OFF > /dev/null
cmake --build build-tsan --target orvane_tests orvane_host_tests -j"$(nproc)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    build-tsan/tests/orvane_tests --gtest_filter="$engine_tests"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    build-tsan/tests/host/orvane_host_tests_artefacts/Release/orvane_host_tests

# ---- Every test, Release, against the JUCE 8 tree -------------------------------------------------
if [ -n "$juce8_dir" ]; then
    cmake -S . -B build-juce8 -DCMAKE_BUILD_TYPE=Release -DORVANE_JUCE_DIR="$juce8_dir" > /dev/null
    cmake --build build-juce8 --config Release -j"$(nproc)"
    xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
        ctest --test-dir build-juce8 --build-config Release --output-on-failure
fi

# ---- Every test, Release -------------------------------------------------------------------
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build --config Release -j"$(nproc)"
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    ctest --test-dir build --build-config Release --output-on-failure

# ---- Windows: the module, its installer and the tests without a display, built once --------------
./tools/build-windows.sh
cmake --build build-windows --target orvane_engine_tests orvane_portable_block_measures_tests \
    orvane_unload_stress_host orvane_editorhost_driver -j"$(nproc)"
# The whole output goes to a log, shown if a test fails; otherwise each program's count and each check.
windows_tests_log=build-windows/ctest.log
if ! ctest --test-dir build-windows --verbose > "$windows_tests_log" 2>&1; then
    cat "$windows_tests_log"
    echo "Windows tests under Wine FAILED (log: $windows_tests_log)" >&2
    exit 1
fi
grep -E '^[0-9]+: \[  PASSED  \]|^[0-9]+: ok:|tests passed' "$windows_tests_log"

# The editor in the VST3 SDK's editorhost (built for Windows once, into build-windows/editorhost): twenty
# rounds of open, check, click, close and clean exit on a virtual display without a window manager. Then
# the module loaded, its editor opened and closed and the module unloaded, round after round in one
# process: no thread of the module may outlive its unloading, and no round may crash.
./tests/windows/editorhost-rounds.sh 20
./tests/windows/unload-stress.sh 30

# ---- The modules in Steinberg's validator and in pluginval -------------------------------------
# Both tools are built once, into build/validators, by the first call (for Windows, into
# build-windows/validators, by the installer's round trip). Every module is validated
# before the run fails, so that one run shows each module's results.
package_dir=build/tests/package/unpacked
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)"
rm -rf "$package_dir"
dpkg-deb -x "build/tests/package/orvane-vst3_${version}_$(dpkg --print-architecture).deb" "$package_dir"

modules=(build/ORVANE_artefacts/Release/VST3/ORVANE.vst3 "$package_dir/usr/lib/vst3/ORVANE.vst3")
if [ -n "$juce8_dir" ]; then
    modules+=(build-juce8/ORVANE_artefacts/Release/VST3/ORVANE.vst3)
fi

accepted=0
for module in "${modules[@]}"; do
    ./tools/validate.sh "$module" && accepted=$((accepted + 1))
done
# The Windows module is validated where its installer puts it, under Wine.
./tests/windows/installer-round-trip.sh && accepted=$((accepted + 1))
checked=$((${#modules[@]} + 1))

# ---- The editor in the VST3 SDK's editorhost, on a display without a window manager ------------
# A host not built with JUCE runs the editor on its own run loop: twenty rounds of opening, clicking and
# closing it on each module built here. The host is built once, into build/editorhost, by the first call.
editor_modules=(build/ORVANE_artefacts/Release/VST3/ORVANE.vst3)
if [ -n "$juce8_dir" ]; then
    editor_modules+=(build-juce8/ORVANE_artefacts/Release/VST3/ORVANE.vst3)
fi
for module in "${editor_modules[@]}"; do
    ./tools/editorhost.sh "$module" && accepted=$((accepted + 1))
done
checked=$((checked + ${#editor_modules[@]}))
echo "Validation: $accepted passed, $((checked - accepted)) failed"
[ "$accepted" -eq "$checked" ]
