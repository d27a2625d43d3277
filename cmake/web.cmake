# The game for WebAssembly, built with Emscripten: a static folder with our
# own page, the game's .js and .wasm and the icon, that any web server can
# serve; and the headless runner as one .js file for Node. No SDL and no
# libpng here: the page draws on a canvas and saves pictures through it, and
# the runner writes its PNG files itself.

set(ORVANE_WEB_DIR "${CMAKE_BINARY_DIR}/site" CACHE PATH "Where the page and its files go")
set(ORVANE_FONT_DIR "/usr/share/consolefonts" CACHE PATH "Where the console-setup fonts lie")
file(MAKE_DIRECTORY ${ORVANE_WEB_DIR})

# ---- The PC's bitmap fonts, compiled by the font compiler built for this machine --
find_program(ORVANE_HOST_CXX NAMES c++ g++ clang++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(host_psf_to_cpp ${CMAKE_BINARY_DIR}/host/psf_to_cpp)
add_custom_command(
  OUTPUT ${host_psf_to_cpp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${ORVANE_HOST_CXX} -std=c++20 -O2 -I${PROJECT_SOURCE_DIR}/src
          ${PROJECT_SOURCE_DIR}/src/platform/pc/fontc/psf_to_cpp.cpp -lz -o ${host_psf_to_cpp}
  DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/pc/fontc/psf_to_cpp.cpp
  COMMENT "Building the font compiler for this machine")
set(fonts_cpp ${CMAKE_BINARY_DIR}/generated/pc_fonts.cpp)
set(fonts ${ORVANE_FONT_DIR}/Lat15-VGA8.psf.gz ${ORVANE_FONT_DIR}/Lat15-VGA14.psf.gz
          ${ORVANE_FONT_DIR}/Lat15-VGA16.psf.gz)
add_custom_command(
  OUTPUT ${fonts_cpp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${host_psf_to_cpp} ${fonts_cpp} ${fonts}
  DEPENDS ${host_psf_to_cpp} ${fonts}
  COMMENT "Compiling the PC bitmap fonts")

# ---- The game's libraries, as in the native build, with the page's PNG writer ----
# Every file sees the web's standard library mended where it lags.
add_compile_options("SHELL:-include ${PROJECT_SOURCE_DIR}/src/platform/devices/page/libcxx_compat.h")
set(orvane_picture_writer src/platform/devices/page/stored_png.cpp)
include(cmake/libraries.cmake)

set(web_link_options -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=1048576)

# ---- The headless runner, one file for Node, on the machine's real files -------
add_executable(orvane-headless src/headless_main.cpp)
target_link_libraries(orvane-headless PRIVATE orvane_flow orvane_devices)
target_link_options(orvane-headless PRIVATE ${web_link_options} -sSINGLE_FILE=1
                    -sENVIRONMENT=node -sNODERAWFS=1)
set_target_properties(orvane-headless PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORVANE_WEB_DIR})

# ---- The game on a web page -----------------------------------------------------
add_executable(orvane src/web_main.cpp)
target_link_libraries(orvane PRIVATE orvane_flow orvane_page)
# Every wait of the game returns to the browser (ASYNCIFY), so the page
# stays responsive; the page keeps the table in the browser's IndexedDB and
# checks a table offered to it with the game's reading rules.
target_link_options(orvane PRIVATE ${web_link_options} -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
                    -sENVIRONMENT=web "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
                    "-sEXPORTED_RUNTIME_METHODS=['FS','UTF8ToString']")
set_target_properties(orvane PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORVANE_WEB_DIR})

# The page, its script and the icon beside the game.
set(page_files web/index.html web/orvane-page.js web/orvane-page.css)
set(page_outputs)
foreach(page_file ${page_files})
  get_filename_component(page_name ${page_file} NAME)
  add_custom_command(
    OUTPUT ${ORVANE_WEB_DIR}/${page_name}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${page_file} ${ORVANE_WEB_DIR}/${page_name}
    DEPENDS ${PROJECT_SOURCE_DIR}/${page_file})
  list(APPEND page_outputs ${ORVANE_WEB_DIR}/${page_name})
endforeach()
add_custom_command(
  OUTPUT ${ORVANE_WEB_DIR}/orvane.png
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/dist/orvane.png ${ORVANE_WEB_DIR}/orvane.png
  DEPENDS ${PROJECT_SOURCE_DIR}/dist/orvane.png)
add_custom_target(orvane_page_files ALL DEPENDS ${page_outputs} ${ORVANE_WEB_DIR}/orvane.png)
