# What `cmake --install` puts where, and the Debian package.
include(GNUInstallDirs)
install(TARGETS orvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET orvane-headless)
  install(TARGETS orvane-headless RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
