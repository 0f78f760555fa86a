# moduleinfo.json, in the bundle's Contents/Resources: the module's factory and classes as a file, which
# hosts read to list the plug-in without loading it. JUCE 8 writes it after each link of the module;
# JUCE 7 does not, so the VST3 SDK's moduleinfotool writes it then. The tests check either build's file
# with the same tool.

set(ORVANE_VST3_SDK_DIR "${PROJECT_SOURCE_DIR}/../shared/vst3sdk-3.7.14" CACHE PATH
    "The VST3 SDK 3.7.14 source tree whose moduleinfotool writes and checks moduleinfo.json")

function(orvane_add_moduleinfotool)
    if(NOT EXISTS "${ORVANE_VST3_SDK_DIR}/public.sdk/samples/vst-utilities/moduleinfotool")
        message(FATAL_ERROR "No VST3 SDK at ${ORVANE_VST3_SDK_DIR}: point ORVANE_VST3_SDK_DIR at the "
                            "VST3 SDK 3.7.14 source tree, whose moduleinfotool writes the module's moduleinfo.json.")
    endif()

    # The SDK is configured in a tree of its own, where only the tool is built.
    set(sdk_build_dir "${CMAKE_BINARY_DIR}/vst3sdk")
    set(tool "${sdk_build_dir}/bin/Release/moduleinfotool")
    set(sdk_args)
    if(ORVANE_CCACHE)
        set(sdk_args "-DCMAKE_CXX_COMPILER_LAUNCHER=${ORVANE_CCACHE}" "-DCMAKE_C_COMPILER_LAUNCHER=${ORVANE_CCACHE}")
    endif()

    # A tool that loads an instrumented module is built with the same compiler and sanitizers.
    if(ORVANE_SANITIZER_RUNTIME_FLAGS)
        list(APPEND sdk_args
            "-DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}"
            "-DCMAKE_C_FLAGS=${ORVANE_SANITIZER_RUNTIME_FLAGS}" "-DCMAKE_CXX_FLAGS=${ORVANE_SANITIZER_RUNTIME_FLAGS}"
            "-DCMAKE_EXE_LINKER_FLAGS=${ORVANE_SANITIZER_RUNTIME_FLAGS}")
    endif()

    include(ExternalProject)
    ExternalProject_Add(orvane_moduleinfotool
        SOURCE_DIR "${ORVANE_VST3_SDK_DIR}"
        BINARY_DIR "${sdk_build_dir}"
        CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release ${sdk_args}
                   -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF
                   -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF
        BUILD_COMMAND "${CMAKE_COMMAND}" --build "${sdk_build_dir}" --target moduleinfotool
        BUILD_BYPRODUCTS "${tool}"
        INSTALL_COMMAND ""
        EXCLUDE_FROM_ALL ON)
    set(ORVANE_MODULEINFOTOOL "${tool}" PARENT_SCOPE)
endfunction()

# Writes the plug-in's moduleinfo.json after each link of its VST3 module, unless JUCE does.
function(orvane_write_module_info plugin_target)
    get_target_property(juce_writes_it ${plugin_target} JUCE_VST3_AUTO_MANIFEST)
    if(juce_writes_it)
        return()
    endif()

    set(vst3_target ${plugin_target}_VST3)

    set(bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:${vst3_target},JUCE_PLUGIN_ARTEFACT_FILE>>")
    add_dependencies(${vst3_target} orvane_moduleinfotool)
    add_custom_command(TARGET ${vst3_target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${bundle}/Contents/Resources"
        COMMAND "${ORVANE_MODULEINFOTOOL}" -create -version ${PROJECT_VERSION} -path "${bundle}"
                -output "${bundle}/Contents/Resources/moduleinfo.json"
        VERBATIM)
endfunction()
