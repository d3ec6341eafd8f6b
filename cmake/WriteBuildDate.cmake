# Writes the day of the build into OUTPUT, a source file of its own. Runs on every build; the
# file is rewritten only when the day changed, so a build on the same day recompiles nothing,
# and the compiler cache, keyed on the file's text, never hands out an older build's date.
string (TIMESTAMP year "%Y")
string (TIMESTAMP month "%m")
string (TIMESTAMP day "%d")

# "08" would be an octal literal in C++
string (REGEX REPLACE "^0" "" month "${month}")
string (REGEX REPLACE "^0" "" day "${day}")

set (text "// Written by the build (cmake/WriteBuildDate.cmake) on every run.\n#include \"editor/BuildDate.h\"\n\nBuildDate BuildDate::ofThisBuild()\n{\n    return { ${year}, ${month}, ${day} };\n}\n")

set (old "")

if (EXISTS "${OUTPUT}")
    file (READ "${OUTPUT}" old)
endif()

if (NOT old STREQUAL text)
    file (WRITE "${OUTPUT}" "${text}")
endif()
