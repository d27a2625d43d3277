# What `cmake --install` puts where, and the Debian package.
include(GNUInstallDirs)
install(TARGETS orvane orvane-headless RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(orvane_dist ${CMAKE_CURRENT_SOURCE_DIR}/dist)
install(FILES ${orvane_dist}/orvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${orvane_dist}/orvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${orvane_dist}/orvane.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
# One page for both programs; the runner's name leads to it.
set(headless_page ${CMAKE_CURRENT_BINARY_DIR}/orvane-headless.6)
file(WRITE ${headless_page} ".so man6/orvane.6\n")
install(FILES ${orvane_dist}/orvane.6 ${headless_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: `cpack` in a build directory makes orvane_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "The Orvane developers")
set(CPACK_PACKAGE_CONTACT "The Orvane developers <orvane@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "The screen is the picture from the bomb's nose camera: a square frame with a\n"
    "cross-hair at its centre and the target drawn in perspective as two nested\n"
    "squares that grow as the bomb falls. Steer the hit square under the\n"
    "cross-hair before impact. A ten-row score table ranks players by hit\n"
    "percentage. Includes orvane-headless, the game on a simulated PC driven by\n"
    "a key script.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The packages of the libraries the programs link, as dpkg-shlibdeps finds
# them on the machine that builds the package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
