# Fonts are generated at build time from Debian's font packages; nothing converted is committed.
# They hold every character of the code pages a catalogue may name (tools/i18n/code_pages.py):
#   DEFAULT_FONT: console-setup-linux's FullCyrSlav-VGA8 console font (8x8, with Unicode table;
#                 the smaller CyrSlav-VGA8 has box-drawing shapes for Г and П), then Uni2-VGA8
#                 for the Latin letters it lacks.
#   SMALL_FONT:   hershey-fonts-data's Hershey fonts in the complex (serif) style: timesr is its
#                 Latin set, cyrilc_1 and cyrillic its Cyrillic set, timesi lends ƒ;
#                 letters with marks, and the few others, are composed.
set(FONT_CONSOLE_FILE /usr/share/consolefonts/FullCyrSlav-VGA8.psf.gz)
set(FONT_SECOND_CONSOLE_FILE /usr/share/consolefonts/Uni2-VGA8.psf.gz)
set(FONT_HERSHEY_DIR /usr/share/hershey-fonts)
set(FONT_HERSHEY_FILES timesr timesi cyrilc_1 cyrillic)
list(TRANSFORM FONT_HERSHEY_FILES PREPEND ${FONT_HERSHEY_DIR}/)
list(TRANSFORM FONT_HERSHEY_FILES APPEND .jhf)

foreach(font ${FONT_CONSOLE_FILE} ${FONT_SECOND_CONSOLE_FILE})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "${font} is missing: install the Debian package console-setup-linux")
  endif()
endforeach()
foreach(font ${FONT_HERSHEY_FILES})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "${font} is missing: install the Debian package hershey-fonts-data")
  endif()
endforeach()

if(CMAKE_CROSSCOMPILING)
  # A cross build (the web page) builds the generator with the build machine's own compiler.
  include(ExternalProject)
  set(FONTGEN_HOST_DIR ${CMAKE_BINARY_DIR}/fontgen-host)
  ExternalProject_Add(fontgen_host
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/tools/fontgen
    BINARY_DIR ${FONTGEN_HOST_DIR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${FONTGEN_HOST_DIR}/fontgen)
  set(FONTGEN_COMMAND ${FONTGEN_HOST_DIR}/fontgen)
  set(FONTGEN_TARGET ${FONTGEN_HOST_DIR}/fontgen)
else()
  add_subdirectory(tools/fontgen)
  set(FONTGEN_COMMAND fontgen)
  set(FONTGEN_TARGET fontgen)
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(FONT_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated)
set(FONT_CHARACTERS ${FONT_INCLUDE_DIR}/font_characters.txt)
set(FONT_SOURCES ${FONT_INCLUDE_DIR}/font_data.cpp)
# The desktop programs draw every code page a catalogue may name, so that a translator's new
# catalogue needs no other font. The page carries only the code pages of its own catalogues:
# every glyph is bytes it loads before its first picture.
set(FONT_CODE_PAGES "")
set(FONT_CATALOGUES "")
if(EMSCRIPTEN)
  file(GLOB FONT_CATALOGUES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
  foreach(catalogue ${FONT_CATALOGUES})
    file(STRINGS ${catalogue} code_page_line REGEX "^\"X-Code-Page: [A-Za-z0-9]+")
    if(code_page_line MATCHES "X-Code-Page: ([A-Za-z0-9]+)")
      string(TOUPPER ${CMAKE_MATCH_1} code_page)
      list(APPEND FONT_CODE_PAGES ${code_page})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES FONT_CODE_PAGES)
endif()
add_custom_command(
  OUTPUT ${FONT_CHARACTERS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FONT_INCLUDE_DIR}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/i18n/font_characters.py ${FONT_CHARACTERS} ${FONT_CODE_PAGES}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/i18n/font_characters.py ${CMAKE_SOURCE_DIR}/tools/i18n/code_pages.py
          ${FONT_CATALOGUES}
  COMMENT "Listing the characters of the code pages"
  VERBATIM)
add_custom_command(
  OUTPUT ${FONT_INCLUDE_DIR}/font_data.cpp ${FONT_INCLUDE_DIR}/font_data.h
  COMMAND ${FONTGEN_COMMAND} ${FONT_CHARACTERS} ${FONT_CONSOLE_FILE} ${FONT_SECOND_CONSOLE_FILE} ${FONT_HERSHEY_DIR}
          ${FONT_INCLUDE_DIR}/font_data.cpp ${FONT_INCLUDE_DIR}/font_data.h
  DEPENDS ${FONTGEN_TARGET} ${FONT_CHARACTERS} ${FONT_CONSOLE_FILE} ${FONT_SECOND_CONSOLE_FILE} ${FONT_HERSHEY_FILES}
  COMMENT "Generating the built-in fonts"
  VERBATIM)
