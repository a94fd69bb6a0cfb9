# JUCE as installed on this machine: one on CMAKE_PREFIX_PATH or in a system
# prefix wins; otherwise the one scripts/setup-juce.sh built into the user's
# cache.
include(JuceLocation)

find_package(JUCE ${HALVORINE_JUCE_VERSION} EXACT CONFIG QUIET)
if(NOT JUCE_FOUND)
    find_package(JUCE ${HALVORINE_JUCE_VERSION} EXACT CONFIG QUIET PATHS "${HALVORINE_JUCE_PREFIX}" NO_DEFAULT_PATH)
endif()
if(NOT JUCE_FOUND)
    message(FATAL_ERROR
        "Halvorine needs JUCE ${HALVORINE_JUCE_VERSION}: scripts/setup.sh installs it into "
        "${HALVORINE_JUCE_PREFIX}; a JUCE installed elsewhere is found through -DCMAKE_PREFIX_PATH=<prefix>.")
endif()

# A JUCE built without its bundled codecs (as Debian's source package is)
# reads FLAC and Ogg Vorbis through the system's libraries, and the GUI's
# images and JUCE's compression through the system's PNG, JPEG and zlib. Each
# module that needs one links it, so every target built from these modules
# does. A JUCE that bundles its own loses nothing: its copies live in
# namespaces of their own.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HALVORINE_SYSTEM_ZLIB REQUIRED IMPORTED_TARGET GLOBAL zlib)
pkg_check_modules(HALVORINE_SYSTEM_IMAGES REQUIRED IMPORTED_TARGET GLOBAL libpng libjpeg)
pkg_check_modules(HALVORINE_SYSTEM_CODECS REQUIRED IMPORTED_TARGET GLOBAL flac vorbisenc vorbisfile vorbis ogg)
target_link_libraries(juce_core INTERFACE PkgConfig::HALVORINE_SYSTEM_ZLIB)
target_link_libraries(juce_graphics INTERFACE PkgConfig::HALVORINE_SYSTEM_IMAGES)
target_link_libraries(juce_audio_formats INTERFACE PkgConfig::HALVORINE_SYSTEM_CODECS)
