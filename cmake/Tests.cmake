# In-process tests link the plug-in's shared code; host tests load the built VST3.
if (NOT BUILD_TESTING)
    return()
endif()

find_package (GTest REQUIRED)
include (GoogleTest)

add_subdirectory (tests)
