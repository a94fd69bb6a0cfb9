# Where the setup installs JUCE when the machine has none: a per-user prefix,
# so nothing outside the user's cache is touched. Read by the project's CMake
# and, through `cmake -P cmake/JuceLocation.cmake`, by scripts/setup-juce.sh.
set(HALVORINE_JUCE_VERSION 8.0.6)
# Debian's source package of that JUCE: without its bundled codecs, AU and AAX.
set(HALVORINE_JUCE_DEBIAN_VERSION 8.0.6+ds-2)
set(HALVORINE_JUCE_DEBIAN_SUITE trixie)

if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(halvorine_cache_home "$ENV{XDG_CACHE_HOME}")
else()
    set(halvorine_cache_home "$ENV{HOME}/.cache")
endif()
set(HALVORINE_JUCE_PREFIX "${halvorine_cache_home}/halvorine/juce-${HALVORINE_JUCE_VERSION}")

if(CMAKE_SCRIPT_MODE_FILE)
    # Script mode: shell-readable assignments for the setup.
    message("juce_version=${HALVORINE_JUCE_VERSION}")
    message("juce_debian_version=${HALVORINE_JUCE_DEBIAN_VERSION}")
    message("juce_debian_suite=${HALVORINE_JUCE_DEBIAN_SUITE}")
    message("juce_prefix=${HALVORINE_JUCE_PREFIX}")
endif()
