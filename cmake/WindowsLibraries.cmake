# Debian's JUCE has its bundled image and compression libraries taken out, and on Windows its CMake
# files link none in their place: a target that compiles JUCE for Windows links static MinGW builds of
# them (zlib from Debian's libz-mingw-w64-dev, libpng and libjpeg-turbo from tools/setup-windows.sh).
# JUCE's FLAC and Ogg Vorbis readers, which would need two more such libraries, are left out: neither
# the plug-in nor the tools that load it read audio files.
# Static archives only: the platform's defaults, which CMake sets after reading the tool chain file,
# prefer DLL import libraries (libz.dll.a), and the module would then need zlib1.dll beside it.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)

function(orvane_link_juce_windows_libraries target)
    # JUCE's JPEG loader includes <jpeglib.h> after windows.h has declared `boolean`: the shim in this
    # folder, found first, lets the library's header declare its own as the library was built with it.
    target_include_directories(${target} BEFORE PRIVATE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows-include")
    target_link_libraries(${target} PRIVATE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
    target_compile_definitions(${target} PUBLIC JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0)
endfunction()
