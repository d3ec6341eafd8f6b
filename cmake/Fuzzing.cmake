# MARVOLT_FUZZ=ON builds the fuzz targets in tests/fuzz: clang's libFuzzer with AddressSanitizer
# and UndefinedBehaviorSanitizer. Everything in the tree is instrumented, the plug-in's shared
# code with it, so that the targets run the very code the plug-in runs.
if (NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message (FATAL_ERROR "The fuzz targets need clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
endif()

if (NOT MARVOLT_SANITIZE STREQUAL "")
    message (FATAL_ERROR "The fuzz tree brings its own sanitizers: leave MARVOLT_SANITIZE empty")
endif()

add_compile_options (-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
add_link_options (-fsanitize=address,undefined)
