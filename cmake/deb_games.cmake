# Run by cpack on the package's files before it packs them: the programs
# move from /usr/bin, where `cmake --install` puts them, to /usr/games,
# where Debian keeps games.
set(usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(GLOB programs "${usr}/bin/*")
if(NOT programs)
  message(FATAL_ERROR "deb_games: no programs in ${usr}/bin")
endif()
file(MAKE_DIRECTORY "${usr}/games")
foreach(program ${programs})
  get_filename_component(name "${program}" NAME)
  file(RENAME "${program}" "${usr}/games/${name}")
endforeach()
file(REMOVE_RECURSE "${usr}/bin")
