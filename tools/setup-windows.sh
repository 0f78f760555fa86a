#!/usr/bin/env bash
# Installs what the Windows build and its checks need, skipping what is already there: Debian's packages
# (through tools/setup.sh --windows), then static MinGW builds of the libraries JUCE links that Debian
# has no MinGW package of (libpng, libjpeg-turbo, expat), made from Debian's own source packages:
#   tools/setup-windows.sh
# The libraries go into build-windows-deps/prefix, each built once. The source packages
# come through an apt configuration of the build tree's own (a deb-src list derived from the system's
# sources, with its own package lists and cache): the system's apt sources and state stay untouched.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh --windows

deps_dir="$PWD/build-windows-deps"
prefix="$deps_dir/prefix"
toolchain="$PWD/cmake/mingw-w64-x86_64.cmake"
apt_dir="$deps_dir/apt"
sources_dir="$deps_dir/src"

# ---- Debian's source packages, through a private apt configuration -----------------------------------
apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
)

# The system's own archives, each entry turned into one for source packages.
write_source_list() {
    rm -rf "$apt_dir/sources.list.d"
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    : > "$apt_dir/sources.list"
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list > "$apt_dir/sources.list"
    fi
    local list
    for list in /etc/apt/sources.list.d/*.list; do
        if [ -f "$list" ]; then
            sed -n 's/^deb \(.*\)$/deb-src \1/p' "$list" > "$apt_dir/sources.list.d/$(basename "$list")"
        fi
    done
    for list in /etc/apt/sources.list.d/*.sources; do
        if [ -f "$list" ]; then
            sed 's/^Types:.*$/Types: deb-src/' "$list" > "$apt_dir/sources.list.d/$(basename "$list")"
        fi
    done
}

apt_updated=0
# Unpacks a source package (Debian's patches applied) into the sources folder, once; prints its folder.
unpack_source() {
    local package="$1"
    local folder
    folder="$(find "$sources_dir" -maxdepth 1 -type d -name "$package-*" 2>/dev/null | head -n 1)"
    if [ -z "$folder" ]; then
        if [ "$apt_updated" -eq 0 ]; then
            write_source_list
            apt-get "${apt_options[@]}" update -qq >&2
            apt_updated=1
        fi
        mkdir -p "$sources_dir"
        # The newest version whose files the archive still serves: a security update's list can name
        # one that its pool no longer (or not yet) holds.
        local version log="$deps_dir/apt/source-$package.log"
        : > "$log"
        for version in $(apt-cache "${apt_options[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -r -V -u); do
            (cd "$sources_dir" && apt-get "${apt_options[@]}" source -qq "$package=$version") >> "$log" 2>&1 && break
            rm -rf "${sources_dir:?}/$package"[-_]*
        done
        folder="$(find "$sources_dir" -maxdepth 1 -type d -name "$package-*" | head -n 1)"
        [ -n "$folder" ] || { cat "$log" >&2; echo "could not fetch the source package $package" >&2; exit 1; }
    fi
    echo "$folder"
}

# ---- Static MinGW builds ---------------------------------------------------------------------------
compiler_launchers=()
if command -v ccache > /dev/null; then
    # As in the project\'s own builds: a clone in another folder reuses these objects.
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(realpath ..)}"
    compiler_launchers=(-DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# Configures, builds every target of and installs one CMake project into the prefix; its output goes to
# a log that is shown only if a step fails.
build_static() {
    local name="$1" source="$2"
    shift 2
    local build_dir="$deps_dir/build/$name" log="$deps_dir/build/$name.log"
    mkdir -p "$deps_dir/build"
    if ! { cmake -S "$source" -B "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
               -DCMAKE_INSTALL_PREFIX="$prefix" -DORVANE_WINDOWS_PREFIX="$prefix" "${compiler_launchers[@]}" "$@" \
           && cmake --build "$build_dir" -j"$(nproc)" \
           && cmake --install "$build_dir"; } > "$log" 2>&1; then
        cat "$log" >&2
        echo "building $name for Windows failed (log: $log)" >&2
        exit 1
    fi
    echo "Built $name for Windows into $prefix"
}

if [ ! -f "$prefix/lib/libexpat.a" ]; then
    expat_source="$(unpack_source expat)/expat"
    # Debian's patches test "#if XML_DTD == 1", while expat's CMake defines XML_DTD (and XML_NS) empty
    # in the configured header: there they get the value 1.
    sed -i 's/^#cmakedefine \(XML_DTD\|XML_NS\)$/#cmakedefine \1 1/' "$expat_source/expat_config.h.cmake"
    build_static expat "$expat_source" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
        -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF
fi

if [ ! -f "$prefix/lib/libpng.a" ]; then
    png_source="$(unpack_source libpng1.6)"
    build_static libpng "$png_source" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
fi

if [ ! -f "$prefix/lib/libjpeg.a" ]; then
    jpeg_source="$(unpack_source libjpeg-turbo)"
    # Its install step wants every target built; the SIMD code would need an assembler, and JUCE only
    # reads the rare JPEG. JUCE's loader includes jpegint.h too, as Debian's -dev package installs it.
    build_static libjpeg-turbo "$jpeg_source" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
        -DWITH_TURBOJPEG=OFF
    cp "$jpeg_source/jpegint.h" "$prefix/include/"
fi
