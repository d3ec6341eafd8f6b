# Benchmarks are built with the tests but never run by them.
option (MARVOLT_BUILD_BENCHMARKS "Build the benchmarks in bench/" ON)

if (NOT MARVOLT_BUILD_BENCHMARKS OR NOT MARVOLT_SANITIZE STREQUAL "")
    return()
endif()

find_package (benchmark REQUIRED)

add_subdirectory (bench)
