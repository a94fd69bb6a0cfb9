# The package for users: `cmake --install` (or CPack's DEB generator, through
# scripts/package.sh) puts the plug-ins where hosts search by default and the
# tool on the PATH. Halvorine installs nothing into a user's home from here.
include(GNUInstallDirs)

# The bundles as JUCE lays them out: the VST3's binary two folders down.

install(DIRECTORY "$<PATH:GET_PARENT_PATH,$<PATH:GET_PARENT_PATH,$<TARGET_FILE_DIR:Halvorine_VST3>>>"
    DESTINATION "${CMAKE_INSTALL_LIBDIR}/vst3" USE_SOURCE_PERMISSIONS COMPONENT halvorine)
install(DIRECTORY "$<TARGET_FILE_DIR:Halvorine_LV2>" "$<TARGET_FILE_DIR:HalvorineMono_LV2>"
    DESTINATION "${CMAKE_INSTALL_LIBDIR}/lv2" USE_SOURCE_PERMISSIONS COMPONENT halvorine)
install(TARGETS halvorine-measure RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT halvorine)

# The manual page is the tool's own --help, so the two never disagree.
find_program(HALVORINE_HELP2MAN help2man REQUIRED)
set(halvorine_man_page "${CMAKE_BINARY_DIR}/halvorine-measure.1.gz")
add_custom_command(OUTPUT "${halvorine_man_page}"
    COMMAND "${HALVORINE_HELP2MAN}" --locale=C.UTF-8 --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
        --name "measure the loudness and levels of audio files" "$<TARGET_FILE:halvorine-measure>"
        | gzip -9n > "${halvorine_man_page}"
    DEPENDS halvorine-measure
    VERBATIM)
add_custom_target(halvorine-man-page ALL DEPENDS "${halvorine_man_page}")
install(FILES "${halvorine_man_page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT halvorine)
install(FILES "${CMAKE_SOURCE_DIR}/LICENSE" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/halvorine" RENAME copyright
    COMPONENT halvorine)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvorine)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Brevant Audio")
set(CPACK_PACKAGE_CONTACT "Brevant Audio <support@brevantaudio.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "VU and loudness meter plug-in (VST3, LV2) and a loudness measuring tool")
set(CPACK_PACKAGE_DESCRIPTION
    "Two analog-style VU meters with held sample peaks, a broadcast loudness readout (short-term, integrated,
momentary, loudness range, true peak) and a loudness history, as a VST3 and an LV2 plug-in, and
halvorine-measure, which measures audio files and folders from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_LICENSE AGPL-3.0)
# The linked libraries come from dpkg-shlibdeps; the web view's engine is
# opened at run time, so it is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libwebkit2gtk-4.1-0, libgtk-3-0")
include(CPack)
