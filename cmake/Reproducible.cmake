# Two builds of one commit give the same bytes, whichever folders they run in, as Debian's
# reproducible-builds practice asks: no source or build path reaches the binaries, and every time
# stamp (the compiler's __DATE__ and __TIME__, which JUCE's core uses, and the package's file times)
# is SOURCE_DATE_EPOCH.

# The time of the changelog's first (newest) entry, its trailer's RFC 2822 date, in seconds since 1970.
function(orvane_changelog_epoch out_var)
    set(changelog "${PROJECT_SOURCE_DIR}/packaging/changelog.in")
    file(STRINGS "${changelog}" trailers REGEX "^ -- ")
    list(GET trailers 0 trailer)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    if(NOT trailer MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([-+])([0-9][0-9])([0-9][0-9])$")
        message(FATAL_ERROR "The first entry of ${changelog} ends in no date of the form 'Wed, 16 Dec 2026 21:00:00 +0000': ${trailer}")
    endif()
    set(day ${CMAKE_MATCH_1})
    list(FIND months ${CMAKE_MATCH_2} month)
    set(year ${CMAKE_MATCH_3})
    math(EXPR seconds "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6} - ${CMAKE_MATCH_7}1 * (${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
    # Days since 1970-01-01 of a date in the proleptic Gregorian calendar, the year counted from March so
    # that the leap day comes last.
    if(month LESS 2)
        math(EXPR year "${year} - 1")
        math(EXPR month "${month} + 10")
    else()
        math(EXPR month "${month} - 2")
    endif()
    math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
    math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${day_of_year} - 719468")
    math(EXPR epoch "${days} * 86400 + ${seconds}")
    set(${out_var} ${epoch} PARENT_SCOPE)
endfunction()

# The caller's SOURCE_DATE_EPOCH, else the time of the last commit; a tree without git (a source
# archive) takes the date of the changelog's first entry, so that it too builds the same bytes twice.
function(orvane_source_date_epoch out_var)
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
    if(epoch STREQUAL "")
        find_package(Git QUIET)
        if(GIT_FOUND)
            execute_process(
                COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                OUTPUT_VARIABLE epoch
                OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
        endif()
    endif()
    if(NOT epoch MATCHES "^[0-9]+$")
        orvane_changelog_epoch(epoch)
    endif()
    set(${out_var} ${epoch} PARENT_SCOPE)
endfunction()

orvane_source_date_epoch(ORVANE_SOURCE_DATE_EPOCH)

# The build folder is mapped after the source folder, as it may lie inside it and the compiler applies
# the last map that matches.
add_compile_options(
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")

# Every compilation sees the time stamp through a launcher written here, which runs ccache where it is
# installed. One command, not a list: JUCE 8 passes the launcher on to the build of its juceaide, where
# a list falls apart. The time stamp is written inside it rather than into the build rules, which would
# then change at every commit and link every target again.
find_program(ORVANE_CCACHE ccache)
set(ORVANE_CCACHE_COMMAND "")
if(ORVANE_CCACHE)
    set(ORVANE_CCACHE_COMMAND "\"${ORVANE_CCACHE}\" ")
endif()
get_filename_component(ORVANE_CCACHE_BASEDIR "${PROJECT_SOURCE_DIR}" DIRECTORY)
set(CMAKE_C_COMPILER_LAUNCHER "${PROJECT_BINARY_DIR}/compile-with-source-date-epoch")
set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_C_COMPILER_LAUNCHER}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/compile-with-source-date-epoch.in" "${CMAKE_C_COMPILER_LAUNCHER}" @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
