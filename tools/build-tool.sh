# Sourced by the scripts that build a tool from its unmodified sources in the shared folder beside the
# repository (tools/validate.sh, tools/editorhost.sh, tests/windows/editorhost-rounds.sh), from the repository's top folder, with tools_dir
# set to the folder the tools are built in:
#   build_tool NAME SOURCE TARGET [CMAKE ARGUMENTS...]
# configures (once) SOURCE in tools_dir/NAME and builds TARGET, its output in tools_dir/NAME-build.log,
# which is shown only if the build fails.

compiler_launchers=()
if command -v ccache > /dev/null; then
    # As in the project's own builds: a clone in another folder reuses these objects.
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(realpath ..)}"
    compiler_launchers=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

build_tool() {
    local name="$1" source="$2" target="$3"
    shift 3
    local build_dir="$tools_dir/$name" log="$tools_dir/$name-build.log"
    mkdir -p "$tools_dir"
    if ! { [ -f "$build_dir/CMakeCache.txt" ] \
               || cmake -S "$source" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release "${compiler_launchers[@]}" "$@"; } > "$log" 2>&1 \
       || ! cmake --build "$build_dir" --target "$target" -j"$(nproc)" >> "$log" 2>&1; then
        cat "$log" >&2
        echo "building $target failed (log: $log)" >&2
        exit 1
    fi
}
