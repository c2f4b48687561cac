# Warnings for our own sources only: JUCE's module sources compile inside the same library and
# are not ours to clean. JUCE's headers are included as system headers for the same reason.
set(KAVELLA_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused -Wsign-compare)
if(KAVELLA_WERROR AND KAVELLA_SANITIZER STREQUAL "")
    list(APPEND KAVELLA_WARNING_FLAGS -Werror)
endif()

get_target_property(KAVELLA_JUCE_MODULES_DIR juce::juce_core INTERFACE_JUCE_MODULE_PATH)

function(kavella_own_sources target)
    target_include_directories(${target} SYSTEM PRIVATE "${KAVELLA_JUCE_MODULES_DIR}")
    foreach(src IN LISTS ARGN)
        set_property(SOURCE "${src}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${KAVELLA_WARNING_FLAGS})
    endforeach()
endfunction()
