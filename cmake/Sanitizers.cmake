# MARVOLT_SANITIZE=address builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# MARVOLT_SANITIZE=thread with ThreadSanitizer. Each wants a build tree of its own.
set (MARVOLT_SANITIZE "" CACHE STRING "Sanitizer build: empty, address or thread")

if (MARVOLT_SANITIZE STREQUAL "address")
    add_compile_options (-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options (-fsanitize=address,undefined)
elseif (MARVOLT_SANITIZE STREQUAL "thread")
    add_compile_options (-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options (-fsanitize=thread)
elseif (NOT MARVOLT_SANITIZE STREQUAL "")
    message (FATAL_ERROR "MARVOLT_SANITIZE must be empty, address or thread")
endif()
