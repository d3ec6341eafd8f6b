# Embedded resources: the font and the artwork that tools/artwork draws at build time.
set (MARVOLT_FONT_FILE "/usr/share/fonts/opentype/inter/Inter-Medium.otf")

if (NOT EXISTS "${MARVOLT_FONT_FILE}")
    message (FATAL_ERROR "Inter Medium not found: install the Debian package fonts-inter")
endif()

set (MARVOLT_ARTWORK_NAMES
     button_2.png button_3.png button_4.png button_6.png button_7.png button_8.png button_9.png
     button_14.png button_15.png button_16.png button_25.png button_27.png button_28.png
     slider_1.png slider_knob.png slider_4.png slider_8.png
     meter_face.png meter_face_bypassed.png meter_needle.png meter_needle_out.png meter_arc.png
     meter_led.png gr_lamps.png
     panel_background.png logo.png)

set (MARVOLT_ARTWORK_DIR "${CMAKE_BINARY_DIR}/artwork")
set (MARVOLT_ARTWORK_STAMP "${MARVOLT_ARTWORK_DIR}/artwork.stamp")
list (TRANSFORM MARVOLT_ARTWORK_NAMES PREPEND "${MARVOLT_ARTWORK_DIR}/" OUTPUT_VARIABLE MARVOLT_ARTWORK_FILES)

# juce_add_binary_data checks its files at configure time; empty stand-ins let a fresh tree
# configure, and the first build draws the real images over them (the stamp is missing then).
file (MAKE_DIRECTORY "${MARVOLT_ARTWORK_DIR}")

foreach (file IN LISTS MARVOLT_ARTWORK_FILES)
    if (NOT EXISTS "${file}")
        file (TOUCH "${file}")
    endif()
endforeach()

add_custom_command (OUTPUT ${MARVOLT_ARTWORK_FILES} "${MARVOLT_ARTWORK_STAMP}"
                    COMMAND MarvoltArtwork "${MARVOLT_ARTWORK_DIR}" "${MARVOLT_FONT_FILE}"
                    COMMAND "${CMAKE_COMMAND}" -E touch "${MARVOLT_ARTWORK_STAMP}"
                    DEPENDS MarvoltArtwork
                    COMMENT "Drawing the artwork"
                    VERBATIM)

juce_add_binary_data (MarvoltAssets
                      HEADER_NAME MarvoltAssets.h
                      NAMESPACE MarvoltAssets
                      SOURCES "${MARVOLT_FONT_FILE}" ${MARVOLT_ARTWORK_FILES})

# JUCE's rule only watches its list of file names; make it follow the images themselves.
add_custom_command (OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_MarvoltAssets/JuceLibraryCode/BinaryData1.cpp"
                    APPEND
                    DEPENDS ${MARVOLT_ARTWORK_FILES} "${MARVOLT_ARTWORK_STAMP}")

set_target_properties (MarvoltAssets PROPERTIES POSITION_INDEPENDENT_CODE ON)
