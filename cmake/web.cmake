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

# The page, its scripts and style, its manifest and icons beside the game.
# Every file the page loads is listed here: the service worker keeps these
# for playing offline, and the archive for web hosts holds them.
set(page_files web/orvane-page.js web/orvane-page.css web/orvane-touch.js web/orvane-touch.css
               web/orvane-reader.js web/orvane-install.js web/manifest.webmanifest)
set(page_outputs)
set(page_names)
foreach(page_file ${page_files})
  get_filename_component(page_name ${page_file} NAME)
  add_custom_command(
    OUTPUT ${ORVANE_WEB_DIR}/${page_name}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${page_file} ${ORVANE_WEB_DIR}/${page_name}
    DEPENDS ${PROJECT_SOURCE_DIR}/${page_file})
  list(APPEND page_outputs ${ORVANE_WEB_DIR}/${page_name})
  list(APPEND page_names ${page_name})
endforeach()
add_custom_command(
  OUTPUT ${ORVANE_WEB_DIR}/orvane.png
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/dist/orvane.png ${ORVANE_WEB_DIR}/orvane.png
  DEPENDS ${PROJECT_SOURCE_DIR}/dist/orvane.png)
list(APPEND page_outputs ${ORVANE_WEB_DIR}/orvane.png)
list(APPEND page_names orvane.png)
# The licences of the game and of the fonts it carries, from the same source
# as the Debian package's copyright file; the page links to it.
add_custom_command(
  OUTPUT ${ORVANE_WEB_DIR}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DTEXT=${ORVANE_WEB_DIR}/LICENSE.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/notices.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/dist/fonts.copyright
          ${PROJECT_SOURCE_DIR}/cmake/notices.cmake
  COMMENT "Writing the page's LICENSE.txt"
  VERBATIM)
list(APPEND page_outputs ${ORVANE_WEB_DIR}/LICENSE.txt)
list(APPEND page_names LICENSE.txt)

# The icons of the installed page, drawn by the icon's own script at the
# sizes launchers ask for; the maskable one is for launchers that cut their
# own shape.
find_program(ORVANE_PYTHON NAMES python3 REQUIRED NO_CMAKE_FIND_ROOT_PATH)
file(MAKE_DIRECTORY ${ORVANE_WEB_DIR}/icons)
foreach(icon "192;orvane-192" "512;orvane-512" "512;orvane-maskable-512;maskable")
  list(GET icon 0 icon_size)
  list(GET icon 1 icon_name)
  set(icon_kind "")
  list(LENGTH icon icon_fields)
  if(icon_fields GREATER 2)
    list(GET icon 2 icon_kind)
  endif()
  add_custom_command(
    OUTPUT ${ORVANE_WEB_DIR}/icons/${icon_name}.png
    COMMAND ${ORVANE_PYTHON} ${PROJECT_SOURCE_DIR}/dist/make-icon ${icon_size}
            ${ORVANE_WEB_DIR}/icons/${icon_name}.png ${icon_kind}
    DEPENDS ${PROJECT_SOURCE_DIR}/dist/make-icon
    COMMENT "Drawing the page's ${icon_size}-pixel icon ${icon_kind}")
  list(APPEND page_outputs ${ORVANE_WEB_DIR}/icons/${icon_name}.png)
  list(APPEND page_names icons/${icon_name}.png)
endforeach()

# The page stamped with its build (the version and a hash of every file),
# and the service worker that keeps exactly this build.
list(APPEND page_names orvane.js orvane.wasm)
list(JOIN page_names "|" stamped_files)
add_custom_command(
  OUTPUT ${ORVANE_WEB_DIR}/index.html ${ORVANE_WEB_DIR}/sw.js
  COMMAND ${CMAKE_COMMAND} -DSITE=${ORVANE_WEB_DIR} -DSOURCE=${PROJECT_SOURCE_DIR}/web
          -DVERSION=${PROJECT_VERSION} "-DFILES=${stamped_files}"
          -P ${PROJECT_SOURCE_DIR}/cmake/web_stamp.cmake
  DEPENDS ${page_outputs} orvane ${PROJECT_SOURCE_DIR}/web/index.html
          ${PROJECT_SOURCE_DIR}/web/sw.js ${PROJECT_SOURCE_DIR}/cmake/web_stamp.cmake
  COMMENT "Stamping the page with its build"
  VERBATIM)
add_custom_target(orvane_page_files ALL
                  DEPENDS ${page_outputs} ${ORVANE_WEB_DIR}/index.html ${ORVANE_WEB_DIR}/sw.js)

# ---- The page as an archive for any static web host or game portal ----------------
# orvane-web-VERSION.zip: the page's files at its top, where portals look for
# index.html, and a README.txt on serving them; not the runner for Node,
# which shares the folder. cmake --build --preset web --target orvane_web_archive
set(archive_name orvane-web-${PROJECT_VERSION})
set(archive ${CMAKE_BINARY_DIR}/${archive_name}.zip)
set(archive_dir ${CMAKE_BINARY_DIR}/${archive_name})
set(archive_files index.html sw.js ${page_names})
list(JOIN archive_files "|" archive_list)
add_custom_command(
  OUTPUT ${archive}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${archive_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${archive_dir}/icons
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/web/README.txt
          ${archive_dir}/README.txt
  COMMAND ${CMAKE_COMMAND} -DFROM=${ORVANE_WEB_DIR} -DTO=${archive_dir}
          "-DFILES=${archive_list}" -P ${PROJECT_SOURCE_DIR}/cmake/copy_files.cmake
  COMMAND ${CMAKE_COMMAND} -E chdir ${archive_dir} ${CMAKE_COMMAND} -E tar cf ${archive}
          --format=zip --mtime=2000-01-01 -- README.txt ${archive_files}
  DEPENDS orvane_page_files ${page_outputs} ${ORVANE_WEB_DIR}/index.html ${ORVANE_WEB_DIR}/sw.js
          ${PROJECT_SOURCE_DIR}/web/README.txt ${PROJECT_SOURCE_DIR}/cmake/copy_files.cmake
  COMMENT "Packing the page for web hosts: ${archive_name}.zip"
  VERBATIM)
add_custom_target(orvane_web_archive ALL DEPENDS ${archive})
