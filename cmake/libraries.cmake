# The game's libraries, the same for the native build and the page's. The
# including file sets `fonts_cpp` (the compiled PC fonts), `orvane_picture_writer`
# (how the formats write a PNG: libpng natively, the page's own writer for the
# web) and, for the window, `icon_cpp`.
#
# From the bottom up:
#   orvane_pc       the seam and the PC the game sees (src/platform, src/platform/pc)
#   orvane_formats  the files the devices read and write (src/platform/formats)
#   orvane_input    keys and controllers in the PC's terms (src/platform/input),
#                   in the game's own key names: never SDL's
#   orvane_devices  the devices at the PC's edge (src/platform/devices)
#   orvane_sim, orvane_scores on orvane_pc; orvane_flow on both
#   orvane_window, orvane_page: the window's and the page's devices
# The game (sim, scores, flow) sees orvane_pc alone: never a device, a format
# or the input tables.

# ---- Each library publishes only its own headers ----------------------------------
# A library's headers are seen through an include root of its own in the
# build tree, holding links to those headers alone ("sim/flight.h" ->
# src/sim/flight.h). A library sees its own root and the roots of the
# libraries it stands on, never src as a whole, so an include that climbs a
# layer (sim or scores reaching into flow, the game into a device) finds no
# file and fails to build.
function(orvane_publish_headers target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  foreach(folder IN LISTS ARGN)
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.h)
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header IN LISTS headers)
      get_filename_component(name ${header} NAME)
      file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
    endforeach()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# A library of the .cpp files of its folders, publishing their headers.
function(orvane_library target)
  cmake_parse_arguments(PARSE_ARGV 1 lib "" "" "FOLDERS;SOURCES;SKIP;LINKS")
  set(sources ${lib_SOURCES})
  foreach(folder IN LISTS lib_FOLDERS)
    file(GLOB folder_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
    foreach(skipped IN LISTS lib_SKIP)
      list(FILTER folder_sources EXCLUDE REGEX "/${skipped}$")
    endforeach()
    list(APPEND sources ${folder_sources})
  endforeach()
  add_library(${target} STATIC ${sources})
  # Clang's -Wmissing-declarations checks something else; this is its name for
  # GCC's (the page's code is built by clang alone).
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:Clang>:-Wmissing-prototypes>)
  orvane_publish_headers(${target} ${lib_FOLDERS})
  if(lib_LINKS)
    target_link_libraries(${target} PUBLIC ${lib_LINKS})
  endif()
endfunction()

orvane_library(orvane_pc FOLDERS platform platform/pc SOURCES ${fonts_cpp})
orvane_library(orvane_formats FOLDERS platform/formats SKIP png.cpp
               SOURCES ${PROJECT_SOURCE_DIR}/${orvane_picture_writer} LINKS orvane_pc)
orvane_library(orvane_input FOLDERS platform/input LINKS orvane_pc)
orvane_library(orvane_devices FOLDERS platform/devices LINKS orvane_formats orvane_pc)

orvane_library(orvane_sim FOLDERS sim LINKS orvane_pc)
orvane_library(orvane_scores FOLDERS scores LINKS orvane_pc)
orvane_library(orvane_flow FOLDERS flow LINKS orvane_sim orvane_scores orvane_pc)

if(TARGET SDL2::SDL2)
  orvane_library(orvane_window FOLDERS platform/devices/window SOURCES ${icon_cpp}
                 LINKS orvane_devices orvane_input orvane_pc SDL2::SDL2)
endif()
if(EMSCRIPTEN)
  orvane_library(orvane_page FOLDERS platform/devices/page SKIP stored_png.cpp
                 LINKS orvane_devices orvane_input orvane_pc)
endif()
