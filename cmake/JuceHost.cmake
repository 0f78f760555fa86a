# JUCE's hosting code, compiled once for every program of ours that hosts plug-ins: the host tests, the
# audio-thread audit and the host-path benchmark; the panel image's generator links it too, for the
# modules under it. VST3 and LV2 hosting are on here alone: the product library keeps hosting off. Both JUCE builds carry the LV2 host's own copies of lilv, serd, sord and
# sratom, so no system LV2 library is linked. Built only for the programs that link it.
function(orvane_add_juce_host_library target)
    add_library(${target} STATIC EXCLUDE_FROM_ALL)

    target_compile_definitions(${target} PRIVATE
        JUCE_STANDALONE_APPLICATION=1
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_PLUGINHOST_AU=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_DISPLAY_SPLASH_SCREEN=0)

    target_link_libraries(${target}
        PRIVATE
            juce::juce_audio_processors
        PUBLIC
            juce::juce_recommended_config_flags
            juce::juce_recommended_warning_flags)

    # What juce_add_console_app links besides: Debian's JUCE reads images through the system's libraries.
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${target} PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()

    # As for the product library: the modules are linked privately so that their sources are compiled
    # here alone, and the programs that link this get the modules' headers and settings.
    target_include_directories(${target} INTERFACE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
endfunction()
