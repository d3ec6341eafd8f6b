# Lets an executable (tests, benchmarks, tools) link the plug-in's shared-code library and
# compile against the same JUCE configuration, without compiling JUCE again.
function (marvolt_link_shared_code target)
    target_link_libraries (${target} PRIVATE Marvolt MarvoltAssets)
    target_include_directories (${target} PRIVATE $<TARGET_PROPERTY:Marvolt,INCLUDE_DIRECTORIES>)
    target_compile_definitions (${target} PRIVATE $<TARGET_PROPERTY:Marvolt,COMPILE_DEFINITIONS>)
    target_compile_options (${target} PRIVATE ${MARVOLT_WARNINGS})
endfunction()
