# Embedded resources: the font and the artwork that tools/ generates.
set (MARVOLT_FONT_FILE "/usr/share/fonts/opentype/inter/Inter-Medium.otf")

if (NOT EXISTS "${MARVOLT_FONT_FILE}")
    message (FATAL_ERROR "Inter Medium not found: install the Debian package fonts-inter")
endif()

juce_add_binary_data (MarvoltAssets
                      HEADER_NAME MarvoltAssets.h
                      NAMESPACE MarvoltAssets
                      SOURCES "${MARVOLT_FONT_FILE}")

set_target_properties (MarvoltAssets PROPERTIES POSITION_INDEPENDENT_CODE ON)
