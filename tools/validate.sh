#!/usr/bin/env bash
# Loads one VST3 module in Steinberg's VST3 validator and in pluginval at its strictest level, each on a
# virtual display, and fails unless both accept it:
#   tools/validate.sh [--windows] PATH/TO/ORVANE.vst3
# Both tools are built first, if needed, from their unmodified sources in the shared folder beside the
# repository, into ORVANE_VALIDATORS_DIR (default: build/validators). Each run's full output is kept
# there; one line per tool says what ran and how it ended.
# --windows validates a Windows module: both tools are built for Windows (default folder:
# build-windows/validators) and run under Wine (tools/wine-run.sh), with the same rules.
#
# The validator must pass every test but "Scan Programs", and fail that one for its nameless program
# alone: the module offers no presets, its one program has no name, and the validator counts a
# nameless program as a failure. Each tool must also end as a clean run ends (no crash on the way out)
# within its time limit, so that a hang fails instead of stalling the caller.
set -euo pipefail

windows=0
if [ "${1:-}" = --windows ]; then
    windows=1
    shift
fi
[ $# -eq 1 ] || { echo "usage: $0 [--windows] PATH/TO/ORVANE.vst3" >&2; exit 2; }
[ -d "$1" ] || { echo "no VST3 bundle at $1" >&2; exit 2; }
# Paths named relative to the caller's directory must survive the change of directory below.
module="$(realpath "$1")"
default_tools_dir="$(dirname "$0")/../$([ "$windows" -eq 1 ] && echo build-windows || echo build)/validators"
tools_dir="$(realpath -m "${ORVANE_VALIDATORS_DIR:-$default_tools_dir}")"
cd "$(dirname "$0")/.."
shared="$(realpath ..)/shared"

./tools/setup.sh

sdk_source="$shared/vst3sdk-3.7.14"
pluginval_source="$shared/pluginval-1.0.3"
expected_failure="Scan Programs"
expected_error="Programlist 000->Program 000: has no name!!!"
validator_expected_status=255
validator_time_limit=300
pluginval_time_limit=1200

. ./tools/build-tool.sh

# Each tool runs with an environment of its own making: pluginval takes options from environment
# variables (SKIP_GUI_TESTS, TIMEOUT_MS, SAMPLE_RATES, REPEAT, ...), any of which, set on a CI machine,
# would quietly weaken the run.
on_virtual_display() {
    env -i PATH="$PATH" HOME="$HOME" ${TMPDIR:+TMPDIR="$TMPDIR"} ${WINEPREFIX:+WINEPREFIX="$WINEPREFIX"} \
        xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" "$@"
}

if [ "$windows" -eq 1 ]; then
    ./tools/setup-windows.sh
    windows_build=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake"
                   -DORVANE_WINDOWS_PREFIX="$PWD/build-windows-deps/prefix")
    build_tool vst3sdk "$PWD/tools/vst3sdk" validator -DVST3_SDK_SOURCE_DIR="$sdk_source" \
        "${windows_build[@]}"
    build_tool pluginval "$PWD/tools/pluginval" pluginval -DPLUGINVAL_SOURCE_DIR="$pluginval_source" \
        "${windows_build[@]}"
    validator="$tools_dir/vst3sdk/bin/validator.exe"
    pluginval="$tools_dir/pluginval/pluginval/pluginval_artefacts/Release/pluginval.exe"
    runner=(./tools/wine-run.sh)
    # JUCE 7.0.5's VST3 hosting on Windows loads the module file inside the bundle, not the bundle.
    pluginval_module="$module/Contents/x86_64-win/$(basename "$module")"
else
    build_tool vst3sdk "$sdk_source" validator \
        -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF
    build_tool pluginval "$PWD/tools/pluginval" pluginval -DPLUGINVAL_SOURCE_DIR="$pluginval_source"
    validator="$tools_dir/vst3sdk/bin/Release/validator"
    pluginval="$tools_dir/pluginval/pluginval/pluginval_artefacts/Release/pluginval"
    runner=()
    pluginval_module="$module"
fi
# One pair of logs per module, named after its path.
label="$(realpath --relative-to="$PWD" "$module" | tr -c 'A-Za-z0-9.\n' '_')"
validator_log="$tools_dir/$label.validator.log"
pluginval_log="$tools_dir/$label.pluginval.log"
failed=0

# ---- Steinberg's validator: every test's result, and how the program ended -------------------------
# Each test prints "[name]" or "[name: description]" (names may hold ": " too), then "[Succeeded]" or
# "[XXXXXXX Failed]"; a test that cannot be set up prints "Failed to setup test!" instead, one that
# cannot be torn down "Failed to teardown test!" after its result. The closing "Result:" line also
# counts failures that belong to no test (the bundle's structure, the plug-in's compatibility list) but
# not tests that could not be set up, so both counts must agree with the tests' own lines.
# The expected failure must fail for its one reason: the validator stops a test at its first error, so a
# program list without a name or with a bad ID would fail "Scan Programs" just the same.
# With that one failure the validator exits with -1 (255); a crash after the "Result:" line, while the
# module unloads, shows only in the exit status, and a hang ends at the time limit (status 124).
start=$SECONDS
validator_status=0
on_virtual_display timeout --kill-after=10 "$validator_time_limit" "${runner[@]}" "$validator" "$module" \
    > "$validator_log" 2>&1 || validator_status=$?
IFS='|' read -r counted_passed counted_failed passed failed_tests failures teardowns expected_errors other_errors < <(
    awk -v expected_test="$expected_failure" -v expected_error="$expected_error" '
    function in_expected_test() { return test == expected_test || index(test, expected_test ": ") == 1 }
    { sub(/\r$/, "") }  # Windows programs end their lines with CR LF
    /^\[Succeeded\]$/ { passed++; next }
    /^\[XXXXXXX Failed\]$/ { failed++; failures = failures sep test; sep = "; "; next }
    /^Failed to setup test!$/ { failed++; failures = failures sep test " (not set up)"; sep = "; "; next }
    /Failed to teardown test!$/ { teardowns++; next }
    /^ERROR: / { if (in_expected_test() && $0 == "ERROR: " expected_error) expected++; else others++; next }
    /^\[.*\]$/ { test = substr($0, 2, length($0) - 2); next }
    /^Result: [0-9]+ tests passed, [0-9]+ tests failed$/ { counted_passed = $2; counted_failed = $5 }
    END { printf "%s|%s|%d|%d|%s|%d|%d|%d\n", counted_passed, counted_failed, passed, failed, failures,
                 teardowns, expected, others }' "$validator_log")
elapsed=$((SECONDS - start))
if [ -z "$counted_passed" ]; then
    summary="no result"
else
    summary="$((counted_passed + counted_failed)) tests, $counted_passed passed, $counted_failed failed${failures:+: $failures}"
fi
summary="$summary, exit $validator_status"
if [ -n "$counted_passed" ] && [ "$counted_passed" -gt 0 ] && [ "$counted_passed" -eq "$passed" ] \
   && [ "$counted_failed" -eq 1 ] && [ "$failed_tests" -eq 1 ] && [[ "$failures" == "$expected_failure" || "$failures" == "$expected_failure: "* ]] \
   && [ "$expected_errors" -eq 1 ] && [ "$other_errors" -eq 0 ] && [ "$teardowns" -eq 0 ] \
   && [ "$validator_status" -eq "$validator_expected_status" ]; then
    verdict="ok, \"$expected_failure\" failed as expected"
else
    verdict="FAILED: every test but \"$expected_failure\" must pass, that one fail with \"$expected_error\" alone, nothing fail to tear down, and the validator exit with $validator_expected_status within $validator_time_limit s"
    failed=1
    grep -E '^(ERROR|Error|Invalid)|Failed to teardown' "$validator_log" >&2 || true
fi
echo "vst3 validator on $module: $summary in ${elapsed} s; $verdict (log: $validator_log)"

# ---- pluginval at strictness 10 ---------------------------------------------------------------
start=$SECONDS
pluginval_status=0
on_virtual_display timeout --kill-after=10 "$pluginval_time_limit" "${runner[@]}" "$pluginval" --strictness-level 10 \
    --validate "$pluginval_module" > "$pluginval_log" 2>&1 || pluginval_status=$?
elapsed=$((SECONDS - start))
if [ "$pluginval_status" -eq 0 ]; then
    verdict="ok"
else
    verdict="FAILED"
    failed=1
    # Each failed expectation, once, with how often it failed.
    sed -n 's/^!!! Test [0-9]* failed: //p' "$pluginval_log" | sed 's/ -- Expected value.*//' | sort | uniq -c >&2
    grep -q '^!!! Test' "$pluginval_log" || tail -n 30 "$pluginval_log" >&2
fi
echo "pluginval --strictness-level 10 on $module: exit $pluginval_status in ${elapsed} s; $verdict (log: $pluginval_log)"

exit "$failed"
