# What the Windows build of the product library needs beyond the Linux one: the libraries JUCE links
# (see WindowsLibraries.cmake), expat as a static library, and the module's version resource.
enable_language(RC)

# expat's header declares its functions as DLL imports unless told that the library is static.
target_compile_definitions(ORVANE PRIVATE XML_STATIC)

include("${CMAKE_CURRENT_LIST_DIR}/WindowsLibraries.cmake")
orvane_link_juce_windows_libraries(ORVANE)

# The module's version resource, filled in from the project's version and names. JUCE 7.0.5 gives
# only apps a resource file of its own, and that one carries no product version.
configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in" "${CMAKE_BINARY_DIR}/version.rc" @ONLY)
target_sources(ORVANE_VST3 PRIVATE "${CMAKE_BINARY_DIR}/version.rc")

# Shipped as built (no install step strips it, as Debian's packaging does on Linux): stripped when linked.
target_link_options(ORVANE_VST3 PRIVATE $<$<CONFIG:Release>:-s>)
