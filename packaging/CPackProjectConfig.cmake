# Read by cpack before it packs: the time stamp of every file in the package is the caller's
# SOURCE_DATE_EPOCH, else the one the build was configured with.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_ORVANE_SOURCE_DATE_EPOCH}")
endif()
