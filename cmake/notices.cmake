# Writes the notices the game comes with, all from one source, so that the
# package and the page never say different things: the project's LICENSE
# (MIT) and dist/fonts.copyright (the PC's fonts, as Debian's console-setup
# licenses them, in Debian's machine-readable paragraphs).
#   cmake -DSOURCE=repo [-DCONTACT=name <mail>] [-DCOPYRIGHT=file] [-DTEXT=file]
#         -P notices.cmake
# COPYRIGHT: Debian's machine-readable copyright file of the package.
# TEXT: the same notices as plain text, the page's LICENSE.txt.

file(READ "${SOURCE}/LICENSE" licence)
file(READ "${SOURCE}/dist/fonts.copyright" fonts)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(Permission is hereby granted.*)$")
  message(FATAL_ERROR "LICENSE: no MIT notice with its copyright line")
endif()
set(holders "${CMAKE_MATCH_1}")
set(terms "${CMAKE_MATCH_2}")

if(COPYRIGHT)
  # A paragraph's text goes on lines of its own, one blank ahead, an empty
  # line as " .".
  string(REGEX REPLACE "\n+$" "" terms "${terms}")
  string(REPLACE "\n" "\n " terms " ${terms}")
  string(REPLACE "\n \n" "\n .\n" terms "${terms}")
  file(WRITE "${COPYRIGHT}"
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: Orvane\n"
       "Upstream-Contact: ${CONTACT}\n"
       "\n"
       "Files: *\n"
       "Copyright: ${holders}\n"
       "License: Expat\n"
       "${terms}\n"
       "\n"
       "${fonts}")
endif()

if(TEXT)
  # The paragraphs as a person reads them: the fields as they are, the text
  # under them at the margin.
  set(plain "${fonts}")
  # Twice: two empty lines in a row share a line end, which one pass of the
  # replacement takes for the first alone.
  string(REGEX REPLACE "\n \\.\n" "\n\n" plain "${plain}")
  string(REGEX REPLACE "\n \\.\n" "\n\n" plain "${plain}")
  string(REPLACE "\n " "\n" plain "${plain}")
  file(WRITE "${TEXT}"
       "Orvane comes under the MIT licence, below. The PC's fonts that it draws\n"
       "its text with come from Debian's console-setup, under the notices after it.\n"
       "\n"
       "${licence}"
       "\n"
       "The PC's fonts\n"
       "==============\n"
       "\n"
       "${plain}")
endif()
