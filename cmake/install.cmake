# What `cmake --install` puts where, and the Debian package.
include(GNUInstallDirs)
install(TARGETS orvane orvane-headless RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(orvane_dist ${CMAKE_CURRENT_SOURCE_DIR}/dist)
install(FILES ${orvane_dist}/orvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${orvane_dist}/orvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${orvane_dist}/orvane.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
# The notices, the changelog and the manual pages, made in the build as
# Debian wants them in a package: the copyright file in its machine-readable
# form, the others compressed with gzip -9n. The runner's page is a link to
# the game's page, which describes both programs.
set(orvane_contact "The Orvane developers <orvane@example.org>")
set(orvane_made ${CMAKE_CURRENT_BINARY_DIR}/dist)
file(MAKE_DIRECTORY ${orvane_made})
find_program(ORVANE_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${orvane_made}/copyright
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_SOURCE_DIR} "-DCONTACT=${orvane_contact}"
          -DCOPYRIGHT=${orvane_made}/copyright -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/notices.cmake
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${orvane_dist}/fonts.copyright
          ${CMAKE_CURRENT_SOURCE_DIR}/cmake/notices.cmake
  COMMENT "Writing the copyright file"
  VERBATIM)
# The changelog's latest entry is the version the build makes.
file(STRINGS ${orvane_dist}/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^orvane \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "dist/changelog begins with \"${changelog_top}\", not version ${PROJECT_VERSION}")
endif()
set(orvane_compressed)
foreach(made "changelog" "orvane.6")
  add_custom_command(
    OUTPUT ${orvane_made}/${made}.gz
    COMMAND ${CMAKE_COMMAND} -DGZIP=${ORVANE_GZIP} -DINPUT=${orvane_dist}/${made}
            -DOUTPUT=${orvane_made}/${made}.gz -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/gzip_file.cmake
    DEPENDS ${orvane_dist}/${made} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/gzip_file.cmake
    COMMENT "Compressing ${made}"
    VERBATIM)
  list(APPEND orvane_compressed ${orvane_made}/${made}.gz)
endforeach()
file(CREATE_LINK orvane.6.gz ${orvane_made}/orvane-headless.6.gz SYMBOLIC)
add_custom_target(orvane_docs ALL DEPENDS ${orvane_made}/copyright ${orvane_compressed})
install(FILES ${orvane_made}/orvane.6.gz ${orvane_made}/orvane-headless.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${orvane_made}/copyright
              ${orvane_made}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: `cpack` in a build directory makes orvane_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "The Orvane developers")
set(CPACK_PACKAGE_CONTACT "${orvane_contact}")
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
# Debian keeps games in /usr/games, which is on its default PATH, so the menu
# entry's plain "orvane" finds the game there too. An install by hand keeps
# bin/: the prefix's bin/ is on the PATH (~/.local/games is on none).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/deb_games.cmake)
include(CPack)
