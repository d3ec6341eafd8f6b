# MARVOLT_FUZZ=ON builds only the fuzz targets in tests/fuzz: clang's libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer, in a build tree of its own (build/fuzz).
# The engine and the few JUCE modules it needs are compiled once into one library.
if (NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message (FATAL_ERROR "The fuzz targets need clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()

if (NOT MARVOLT_SANITIZE STREQUAL "")
    message (FATAL_ERROR "The fuzz tree brings its own sanitizers: leave MARVOLT_SANITIZE empty")
endif()

add_compile_options (-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
add_link_options (-fsanitize=address,undefined)

add_subdirectory (tests/fuzz)
