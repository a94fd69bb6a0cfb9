# Our own sources compile with warnings as errors; JUCE's module sources, which
# are compiled into the same targets, keep JUCE's own settings.
set(HALVORINE_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
    -Woverloaded-virtual -Wcast-align -Wunused -Wnull-dereference -Wdouble-promotion -Werror)

# Results are compared bit for bit across builds and machines: never let the
# compiler fuse a multiply and an add on its own.
set(HALVORINE_FP_FLAGS -ffp-contract=off)

# JUCE's headers are read as system headers, so the strict flags judge only
# our code; GCC ignores a -I for a directory that is also given as -isystem.
set(HALVORINE_JUCE_AS_SYSTEM "-isystem;${JUCE_MODULES_DIR}")

function(halvorine_strict_sources)
    set_source_files_properties(${ARGN} PROPERTIES
        COMPILE_OPTIONS "${HALVORINE_JUCE_AS_SYSTEM};${HALVORINE_WARNING_FLAGS};${HALVORINE_FP_FLAGS}")
endfunction()

function(halvorine_strict_target target)
    target_compile_options(${target} PRIVATE ${HALVORINE_JUCE_AS_SYSTEM} ${HALVORINE_WARNING_FLAGS} ${HALVORINE_FP_FLAGS})
endfunction()

# Executables that use the plug-in's shared code see the same JUCE headers and
# settings as the plug-in without compiling any JUCE module a second time.
function(halvorine_link_shared_code target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Halvorine,INCLUDE_DIRECTORIES>)
    target_link_libraries(${target} PRIVATE Halvorine)
endfunction()
