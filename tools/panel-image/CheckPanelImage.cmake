# Runs the generator into the build tree and fails when its output differs from the committed image.
execute_process(COMMAND "${GENERATOR}" "${MONO_FONT}" "${BOLD_FONT}" "${FRESH}" RESULT_VARIABLE status)

if(NOT status EQUAL 0)
    message(FATAL_ERROR "The panel image generator failed (${status}).")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${COMMITTED}" "${FRESH}" RESULT_VARIABLE differs)

if(differs)
    message(FATAL_ERROR "resources/VuMeterBackground.svg is out of date: run `cmake --build build --target orvane_panel_image`.")
endif()
