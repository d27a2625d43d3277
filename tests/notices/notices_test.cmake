# The notices the game comes with say what the fonts' and the project's own
# licences require, word for word: the copyright file of the package and the
# page's LICENSE.txt, both written by cmake/notices.cmake.
#   cmake -DSOURCE=repo -DCOPYRIGHT=build/dist/copyright -DFONTS=a.psf.gz|b.psf.gz
#         -DFONT_DOCS=/usr/share/doc/console-setup-linux -DGZIP=gzip -DWORK=dir
#         -P notices_test.cmake
# FONTS: the console fonts the build compiles into the programs.

cmake_minimum_required(VERSION 3.25)
set(failures 0)
# check(WHAT CONDITION...): WHAT is the fault when CONDITION is false.
macro(check what)
  if(${ARGN})
  else()
    message(SEND_ERROR "${what}")
    math(EXPR failures "${failures} + 1")
  endif()
endmacro()
# holds(TEXT_VARIABLE PART WHAT): the text holds the part, character for character.
macro(holds text part what)
  string(FIND "${${text}}" "${part}" at)
  check("${what}" at GREATER -1)
endmacro()

file(READ "${COPYRIGHT}" copyright)
file(MAKE_DIRECTORY "${WORK}")
set(text_file "${WORK}/LICENSE.txt")
execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE=${SOURCE} -DTEXT=${text_file}
                        -P "${SOURCE}/cmake/notices.cmake" RESULT_VARIABLE failed)
check("notices.cmake could not write LICENSE.txt" NOT failed)
file(READ "${text_file}" text)

# Debian's text of a paragraph: one blank ahead of each line, " ." for an
# empty one.
function(indented plain out)
  string(REPLACE "\n" "\n " lines " ${plain}")
  string(REPLACE "\n \n" "\n .\n" lines "${lines}")
  string(REPLACE "\n \n" "\n .\n" lines "${lines}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# ---- The fonts: every one the programs carry has a paragraph ----------------------
string(REGEX MATCHALL "\nFiles: [^\n]+" files_lines "${copyright}")
string(REPLACE "|" ";" fonts "${FONTS}")
check("no fonts named" fonts)
foreach(font ${fonts})
  set(named FALSE)
  foreach(line ${files_lines})
    string(REGEX REPLACE "^\nFiles: " "" patterns "${line}")
    separate_arguments(patterns UNIX_COMMAND "${patterns}")
    if(font IN_LIST patterns)
      set(named TRUE)
    endif()
  endforeach()
  check("the copyright file has no Files: paragraph for ${font}" named)
endforeach()
# Every licence a Files: paragraph names has its text in a paragraph of its own.
string(REGEX MATCHALL "\nFiles: [^\n]+\nCopyright: [^\n]+\nLicense: [^\n]+" paragraphs "${copyright}")
foreach(paragraph ${paragraphs})
  string(REGEX REPLACE ".*\nLicense: " "" expression "${paragraph}")
  string(REPLACE " and " ";" names "${expression}")
  foreach(name ${names})
    if(NOT name STREQUAL "Expat")
      check("licence ${name} has no text" copyright MATCHES "\n\nLicense: ${name}\n [^\n]")
    endif()
  endforeach()
endforeach()

# ---- u_vga16.bdf's notice, as console-setup's copyright.fonts gives it -------------
execute_process(COMMAND "${GZIP}" -dc "${FONT_DOCS}/copyright.fonts.gz" OUTPUT_VARIABLE fonts_doc
                RESULT_VARIABLE failed)
check("cannot read ${FONT_DOCS}/copyright.fonts.gz" NOT failed)
# Its section: from its heading to the two empty lines before the next.
set(section "")
string(FIND "${fonts_doc}" "\n== u_vga16.bdf\n\n" start)
if(start GREATER -1)
  string(SUBSTRING "${fonts_doc}" ${start} -1 section)
  string(FIND "${section}" "\n\n\n== " end)
  string(SUBSTRING "${section}" 0 ${end} section)
endif()
if(section MATCHES "^\n== u_vga16.bdf\n\n(Copyright [^\n]+)\n\n(.+)$")
  set(statement "${CMAKE_MATCH_1}")
  set(notice "${CMAKE_MATCH_2}")
  indented("${notice}" notice_debian)
  holds(copyright "Lat15-VGA16.psf.gz\nCopyright: ${statement}\n"
        "the copyright file lacks u_vga16.bdf's copyright line: ${statement}")
  holds(copyright "\nLicense: u_vga16\n${notice_debian}\n"
      "the copyright file lacks u_vga16.bdf's permission notice word for word")
  holds(text "\nCopyright: ${statement}\n"
      "LICENSE.txt lacks u_vga16.bdf's copyright line")
  holds(text "\nLicense: u_vga16\n${notice}\n"
      "LICENSE.txt lacks u_vga16.bdf's permission notice word for word")
else()
  check("copyright.fonts has no notice of u_vga16.bdf where it used to" FALSE)
endif()

# ---- The public domain of the console fonts, in console-setup's words -------------
file(READ "${FONT_DOCS}/copyright" setup_doc)
set(public "All console fonts are public domain by nature.")
holds(setup_doc "\n${public}\n"
      "console-setup's copyright no longer says: ${public}")
holds(copyright "\nLicense: public-domain\n ${public}\n"
      "the copyright file lacks the fonts' public domain")
holds(text "\nLicense: public-domain\n${public}\n"
      "LICENSE.txt lacks the fonts' public domain")

# ---- The project's own licence ------------------------------------------------------
file(READ "${SOURCE}/LICENSE" licence)
holds(text "${licence}"
      "LICENSE.txt lacks LICENSE as it is")
string(REGEX MATCH "\n\n(Permission is hereby granted.*[^\n])\n*$" terms "${licence}")
indented("${CMAKE_MATCH_1}" terms_debian)
holds(copyright "\nFiles: *\nCopyright: 2026 The Orvane developers\nLicense: Expat\n${terms_debian}\n\n"
      "the copyright file lacks the MIT licence of Files: *")
string(FIND "${copyright}" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       at)
check("the copyright file does not begin with its format" at EQUAL 0)

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the notices are wrong")
endif()
message(STATUS "The notices say what the licences require")
