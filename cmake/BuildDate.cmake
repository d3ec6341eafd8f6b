# The day of the build, given to one small translation unit. The target runs on every build;
# the file exists from configuration on, so a fresh tree generates its build files.
set (MARVOLT_BUILD_DATE_SOURCE "${CMAKE_BINARY_DIR}/generated/BuildDateOfThisBuild.cpp")
set (MARVOLT_WRITE_BUILD_DATE "${CMAKE_COMMAND}" "-DOUTPUT=${MARVOLT_BUILD_DATE_SOURCE}" -P "${CMAKE_CURRENT_LIST_DIR}/WriteBuildDate.cmake")

execute_process (COMMAND ${MARVOLT_WRITE_BUILD_DATE})

add_custom_target (MarvoltBuildDate
                   COMMAND ${MARVOLT_WRITE_BUILD_DATE}
                   BYPRODUCTS "${MARVOLT_BUILD_DATE_SOURCE}"
                   COMMENT "Noting the build date"
                   VERBATIM)
