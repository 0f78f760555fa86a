# The patch machinery's reading of patches and its redirection of sources, in script mode:
#   cmake -DWORK_DIR=<scratch folder> -DPATCHES_DIR=<the project's patches folder> -P JucePatchesTest.cmake
# A name the build misreads leaves the module it names compiled from JUCE's own, unpatched sources.
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/JucePatches.cmake")

function(expect_equal what actual expected)
    if(NOT actual STREQUAL expected)
        message(SEND_ERROR "${what}: got [${actual}], expected [${expected}]")
    endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# Each case: a patch's header lines as diff, git and quilt write them, with the sources and the modules
# whose sources it changes as the build must read them.
set(hunk "@@ -1 +1 @@\n-a\n+b\n")
set(cases git timestamped crlf quilt header_only two_files)
set(git_header "--- a/juce_core/native/juce_linux_Threads.cpp\n+++ b/juce_core/native/juce_linux_Threads.cpp\n")
set(git_sources "juce_core/native/juce_linux_Threads.cpp")
set(timestamped_header "--- a/juce_events/juce_events.cpp\t2027-01-04 10:00:00.000000000 +0000\n+++ b/juce_events/juce_events.cpp\t2027-01-04 10:01:00.000000000 +0000\n")
set(timestamped_sources "juce_events/juce_events.cpp")
set(crlf_header "--- a/juce_gui_basics/native/juce_XWindowSystem_linux.cpp\r\n+++ b/juce_gui_basics/native/juce_XWindowSystem_linux.cpp\r\n")
set(crlf_sources "juce_gui_basics/native/juce_XWindowSystem_linux.cpp")
set(quilt_header "--- juce.orig/juce_audio_basics/juce_audio_basics.mm\t2027-01-04\n+++ juce/juce_audio_basics/juce_audio_basics.mm\t2027-01-04\n")
set(quilt_sources "juce_audio_basics/juce_audio_basics.mm")
set(header_only_header "--- a/juce_audio_processors/format_types/juce_VST3Common.h\n+++ b/juce_audio_processors/format_types/juce_VST3Common.h\t(working copy)\r\n")
set(header_only_sources "")
set(two_files_header "--- a/juce_core/juce_core.cpp\n+++ b/juce_core/juce_core.cpp\t2027-01-04\r\n${hunk}--- a/juce_events/native/juce_EventLoop_linux.h\n+++ b/juce_events/native/juce_EventLoop_linux.h\n")
set(two_files_sources "juce_core/juce_core.cpp")

foreach(case IN LISTS cases)
    set(patch_file "${WORK_DIR}/${case}.patch")
    file(WRITE "${patch_file}" "Description: a case\n---\n${${case}_header}${hunk}")
    _orvane_patched_files(sources "${ORVANE_JUCE_COMPILED_FILES}" "${patch_file}")
    expect_equal("sources changed by the ${case} patch" "${sources}" "${${case}_sources}")
    set(expected_modules "")
    foreach(source IN LISTS ${case}_sources)
        string(REGEX REPLACE "/.*" "" module "${source}")
        list(APPEND expected_modules "${module}")
    endforeach()
    _orvane_patched_modules(modules "${ORVANE_JUCE_COMPILED_FILES}" "${patch_file}")
    expect_equal("modules whose sources the ${case} patch changes" "${modules}" "${expected_modules}")
endforeach()

# Every patch of the project names the files it changes, each in a JUCE module.
file(GLOB_RECURSE project_patches "${PATCHES_DIR}/*.patch")
foreach(patch_file IN LISTS project_patches)
    _orvane_patched_files(files ".*" "${patch_file}")
    if(NOT files)
        message(SEND_ERROR "${patch_file}: no file read from it")
    endif()
    foreach(file IN LISTS files)
        if(NOT file MATCHES "^juce_[a-z0-9_]+/[^\t\r]+$")
            message(SEND_ERROR "${patch_file}: misread name [${file}]")
        endif()
    endforeach()
endforeach()

# Redirection: a source named through another path to a patched module's folder is reported, not
# compiled unpatched beside the copy.
set(modules_dir "${WORK_DIR}/modules")
foreach(source juce_core/juce_core.cpp juce_core/juce_core_CompilationTime.cpp juce_events/juce_events.cpp)
    file(WRITE "${modules_dir}/${source}" "")
endforeach()
file(CREATE_LINK "${modules_dir}" "${WORK_DIR}/linked-modules" SYMBOLIC)
set(sources "${modules_dir}/juce_core/juce_core.cpp;${WORK_DIR}/linked-modules/juce_core/juce_core_CompilationTime.cpp;${modules_dir}/juce_events/juce_events.cpp")
_orvane_redirected_sources(redirected unpatched "${modules_dir}" "${WORK_DIR}/patched" "${sources}" juce_core)
expect_equal("redirected sources" "${redirected}"
    "${WORK_DIR}/patched/juce_core/juce_core.cpp;${WORK_DIR}/linked-modules/juce_core/juce_core_CompilationTime.cpp;${modules_dir}/juce_events/juce_events.cpp")
expect_equal("sources left unpatched" "${unpatched}" "${WORK_DIR}/linked-modules/juce_core/juce_core_CompilationTime.cpp")
