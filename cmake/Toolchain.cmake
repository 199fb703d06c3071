# Compiler set-up shared by every target: compiler cache, sanitizers, and the flags for our own code.

find_program (CCACHE_PROGRAM ccache)
if (CCACHE_PROGRAM)
    set (CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set (CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

# Sanitizers instrument our own code (and its tests); the framework's modules are linked against the runtime but
# compiled plainly, which keeps the sanitizer build within CI's time.
set (QUILLFEN_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1)

if (QUILLFEN_SANITIZE)
    foreach (var CMAKE_EXE_LINKER_FLAGS CMAKE_SHARED_LINKER_FLAGS CMAKE_MODULE_LINKER_FLAGS)
        string (APPEND ${var} " -fsanitize=address,undefined")
    endforeach()
endif()

# ThreadSanitizer instruments everything, the framework's modules included: it sees an order between threads only
# through code it instruments, so a lock or an atomic of the framework's would otherwise pass for no order at all.
if (QUILLFEN_TSAN)
    if (QUILLFEN_SANITIZE)
        message (FATAL_ERROR "ThreadSanitizer and AddressSanitizer cannot share one build")
    endif()
    add_compile_options (-fsanitize=thread -fno-omit-frame-pointer -g)
    add_link_options (-fsanitize=thread)
endif()

# JUCE's recommended warning flags (and the sanitizers), set per source file so that they reach our code and not the
# framework's module sources, which are compiled into the same targets.
function (quillfen_set_own_warnings sources)
    get_target_property (flags juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)
    if (QUILLFEN_WERROR)
        list (APPEND flags -Werror)
    endif()
    if (QUILLFEN_SANITIZE)
        list (APPEND flags ${QUILLFEN_SANITIZE_FLAGS})
    endif()
    foreach (src IN LISTS sources)
        if (src MATCHES "\\.cpp$")
            set_property (SOURCE "${src}" APPEND PROPERTY COMPILE_OPTIONS ${flags})
        endif()
    endforeach()
endfunction()

# A Debug build runs the framework's assertions and its leak detector, in the framework's module sources as in ours;
# assertions go through the framework's Logger, where the tests turn them into failures. The sanitizer tree builds
# Debug at -O1 (after the framework's -O0) to keep the suite's run short.
function (quillfen_check_framework)
    target_compile_definitions (juce_recommended_config_flags INTERFACE
        $<$<CONFIG:Debug>:JUCE_LOG_ASSERTIONS=1 JUCE_CHECK_MEMORY_LEAKS=1>)
    if (QUILLFEN_SANITIZE)
        target_compile_options (juce_recommended_config_flags INTERFACE $<$<CONFIG:Debug>:-O1>)
    endif()
endfunction()
