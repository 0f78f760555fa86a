# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 tool chain (the posix thread model, which
# std::thread and std::mutex need), linked against the static C and C++ runtimes so that a module imports
# nothing but Windows' own DLLs:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# ORVANE_WINDOWS_PREFIX names a folder holding static MinGW builds of libraries Debian ships no MinGW
# package of (tools/setup-windows.sh makes it); it is searched before the tool chain's own root.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORVANE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORVANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVANE_MINGW_TRIPLET}-windres)

set(ORVANE_WINDOWS_PREFIX "" CACHE PATH "Static MinGW builds of the libraries Debian has no MinGW package of")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVANE_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH ${ORVANE_WINDOWS_PREFIX} /usr/${ORVANE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -static")

# Debian's JUCE is sources and CMake files, which bring the building machine's juceaide, the one JUCE
# tool a build runs: they serve any target, but CMake does not look for another target's packages there.
if(NOT DEFINED JUCE_DIR)
    file(GLOB ORVANE_HOST_JUCE_CONFIGS /usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake)
    if(ORVANE_HOST_JUCE_CONFIGS)
        list(GET ORVANE_HOST_JUCE_CONFIGS 0 ORVANE_HOST_JUCE_CONFIG)
        get_filename_component(ORVANE_HOST_JUCE_DIR "${ORVANE_HOST_JUCE_CONFIG}" DIRECTORY)
        set(JUCE_DIR "${ORVANE_HOST_JUCE_DIR}" CACHE PATH "Debian's JUCE CMake files")
    endif()
endif()
