# JUCE's VST3 wrapper is compiled into the plug-in from JUCE's own sources, so its faults ship with
# us. The fixes live in patches/juce-<version>/ as Debian-style patches against JUCE's modules folder.
# Each JUCE module a patch touches is copied into the build tree, the patches are applied to the copy,
# and the wrapper, and each module whose sources a patch changes, are compiled from that copy. The
# system's JUCE and any JUCE source tree stay untouched.

# The files of a module that its targets compile; the rest reach them through the include path.
set(ORVANE_JUCE_COMPILED_FILES ".*\\.(c|cpp|mm)")

function(_orvane_juce_version out_var)
    file(STRINGS "${JUCE_MODULES_DIR}/juce_core/juce_core.h" version_line REGEX "^[ \t]*version:")
    string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" version "${version_line}")
    if(NOT version)
        message(FATAL_ERROR "Cannot read JUCE's version from ${JUCE_MODULES_DIR}/juce_core/juce_core.h")
    endif()
    set(${out_var} "${version}" PARENT_SCOPE)
endfunction()

# The files, relative to JUCE's modules folder, that the given patches change, where the path within the
# module matches files_regex. A name is read as `patch -p1` reads it: what follows "+++ " up to a tab (where
# diff and quilt put a time stamp) or the line's end, less a carriage return, without its first folder.
# A patch that names no file cannot be told from one that changes nothing: configure fails.
function(_orvane_patched_files out_var files_regex)
    set(files)
    foreach(patch_file IN LISTS ARGN)
        file(STRINGS "${patch_file}" targets REGEX "^\\+\\+\\+ ")
        if(NOT targets)
            message(FATAL_ERROR "${patch_file} names no file that it changes (no line starts with \"+++ \")")
        endif()
        foreach(target IN LISTS targets)
            string(REGEX REPLACE "^\\+\\+\\+ ([^\t\r]*).*" "\\1" path "${target}")
            string(REGEX REPLACE "^[^/]*/(.*)$" "\\1" path "${path}")
            if(path MATCHES "^[^/]+/${files_regex}$")
                list(APPEND files "${path}")
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES files)
    set(${out_var} "${files}" PARENT_SCOPE)
endfunction()

# The JUCE modules (first folder of each path) that the given patches change, in files whose path within
# the module matches files_regex.
function(_orvane_patched_modules out_var files_regex)
    _orvane_patched_files(files "${files_regex}" ${ARGN})
    set(modules)
    foreach(path IN LISTS files)
        string(REGEX REPLACE "/.*" "" module "${path}")
        list(APPEND modules "${module}")
    endforeach()
    list(REMOVE_DUPLICATES modules)
    set(${out_var} "${modules}" PARENT_SCOPE)
endfunction()

function(orvane_patch_juce_vst3_wrapper)
    _orvane_juce_version(juce_version)
    set(patch_dir "${PROJECT_SOURCE_DIR}/patches/juce-${juce_version}")
    if(NOT IS_DIRECTORY "${patch_dir}")
        message(FATAL_ERROR "There are no patches for JUCE ${juce_version} (${JUCE_MODULES_DIR}). Check whether "
                            "the faults mended in patches/ are fixed in that release, then add "
                            "patches/juce-${juce_version} with the patches it still needs (or none).")
    endif()

    file(GLOB patches "${patch_dir}/*.patch")
    list(SORT patches)
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches})
    if(NOT patches)
        set_property(GLOBAL PROPERTY ORVANE_PATCHED_JUCE_DIR "")
        return()
    endif()
    _orvane_patched_modules(modules ".*" ${patches})

    find_program(ORVANE_PATCH patch REQUIRED)

    # The copy is made again only when the JUCE it comes from, a file the patches change there (an update
    # of the system's JUCE in place keeps its folder and version) or a patch has changed, so that an
    # unchanged configure does not make the wrapper compile again.
    set(patched_dir "${CMAKE_BINARY_DIR}/juce-patched")
    set(stamp_file "${patched_dir}/applied.txt")
    set(stamp "${JUCE_MODULES_DIR}\n")
    foreach(patch_file IN LISTS patches)
        file(SHA256 "${patch_file}" hash)
        string(APPEND stamp "${patch_file} ${hash}\n")
    endforeach()
    _orvane_patched_files(patched_files ".*" ${patches})
    foreach(patched_file IN LISTS patched_files)
        set(original "${JUCE_MODULES_DIR}/${patched_file}")
        if(EXISTS "${original}")
            file(SHA256 "${original}" hash)
            set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
        else()
            set(hash "absent")
        endif()
        string(APPEND stamp "${original} ${hash}\n")
    endforeach()
    set(previous_stamp "")
    if(EXISTS "${stamp_file}")
        file(READ "${stamp_file}" previous_stamp)
    endif()

    if(NOT previous_stamp STREQUAL stamp)
        file(REMOVE_RECURSE "${patched_dir}")
        foreach(module IN LISTS modules)
            file(COPY "${JUCE_MODULES_DIR}/${module}" DESTINATION "${patched_dir}")
        endforeach()
        foreach(patch_file IN LISTS patches)
            execute_process(
                COMMAND "${ORVANE_PATCH}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                        -d "${patched_dir}" -i "${patch_file}"
                RESULT_VARIABLE failed
                OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
            if(failed)
                file(REMOVE_RECURSE "${patched_dir}")
                message(FATAL_ERROR "${patch_file} does not apply to JUCE ${juce_version} in ${JUCE_MODULES_DIR}:\n${output}")
            endif()
        endforeach()
        file(WRITE "${stamp_file}" "${stamp}")
        message(STATUS "Applied ${patch_dir} to a copy of ${modules} in ${patched_dir}")
    endif()

    _orvane_compile_sources_from(juce_audio_plugin_client_VST3 "${patched_dir}" ${modules})
    # A module whose own sources a patch changes (not only headers, which reach the wrapper through its
    # include path) is compiled from the copy wherever it is used; each module is the target of its name.
    # The plug-in client's own sources are compiled by its format targets, the wrapper's redirected above.
    _orvane_patched_modules(source_modules "${ORVANE_JUCE_COMPILED_FILES}" ${patches})
    list(REMOVE_ITEM source_modules juce_audio_plugin_client)
    foreach(module IN LISTS source_modules)
        _orvane_compile_sources_from(${module} "${patched_dir}" ${module})
    endforeach()
    set_property(GLOBAL PROPERTY ORVANE_PATCHED_JUCE_DIR "${patched_dir}")
endfunction()

# Makes the target compile the given modules' sources from the patched copy in patched_dir. Should JUCE
# name its sources by another path than JUCE_MODULES_DIR (through a link, or a new layout of its CMake
# files), nothing would be redirected and the target would ship unpatched: configure fails instead.
function(_orvane_compile_sources_from target patched_dir)
    get_target_property(original_sources ${target} INTERFACE_SOURCES)
    _orvane_redirected_sources(sources unpatched "${JUCE_MODULES_DIR}" "${patched_dir}" "${original_sources}" ${ARGN})
    if(NOT original_sources OR sources STREQUAL original_sources)
        message(FATAL_ERROR "None of ${target}'s sources lies in a patched module (${ARGN}) under "
                            "${JUCE_MODULES_DIR}, so the patched copy in ${patched_dir} would not be compiled. "
                            "Its sources: ${original_sources}")
    endif()
    if(unpatched)
        message(FATAL_ERROR "${target} would still compile ${unpatched} from ${JUCE_MODULES_DIR}, beside the "
                            "patched copy in ${patched_dir}")
    endif()
    set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES "${sources}")
endfunction()

# The sources with each given module's folder under modules_dir moved to patched_dir, and those of the
# result that still lie in one of those folders, named some other way.
function(_orvane_redirected_sources out_var unpatched_var modules_dir patched_dir sources)
    set(redirected)
    set(unpatched)
    foreach(source IN LISTS sources)
        foreach(module IN LISTS ARGN)
            string(REPLACE "${modules_dir}/${module}/" "${patched_dir}/${module}/" source "${source}")
        endforeach()
        list(APPEND redirected "${source}")
        get_filename_component(real_source "${source}" REALPATH)
        foreach(module IN LISTS ARGN)
            get_filename_component(real_module "${modules_dir}/${module}" REALPATH)
            string(FIND "${real_source}" "${real_module}/" found)
            if(found EQUAL 0)
                list(APPEND unpatched "${source}")
            endif()
        endforeach()
    endforeach()
    set(${out_var} "${redirected}" PARENT_SCOPE)
    set(${unpatched_var} "${unpatched}" PARENT_SCOPE)
endfunction()

# The wrapper includes JUCE's headers by module path, and a target's own include path, which lists
# JUCE's modules folder, comes before anything a linked library adds. So every target that compiles the
# wrapper puts the patched copy first itself: all of the wrapper's includes then resolve to one copy.
function(orvane_compile_with_patched_juce target)
    get_property(patched_dir GLOBAL PROPERTY ORVANE_PATCHED_JUCE_DIR)
    if(patched_dir)
        target_include_directories(${target} BEFORE PRIVATE "${patched_dir}")
    endif()
endfunction()
