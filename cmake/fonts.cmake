# Fonts are generated at build time from Debian's font packages; nothing converted is committed.
#   DEFAULT_FONT: console-setup-linux's FullCyrSlav-VGA8 console font (8x8, with Unicode
#                 table; the smaller CyrSlav-VGA8 has box-drawing shapes for Г and П).
#   SMALL_FONT:   hershey-fonts-data's Hershey fonts in the complex (serif) style: timesr is its
#                 Latin set, cyrilc_1 and cyrillic its Cyrillic set.
set(FONT_CONSOLE_FILE /usr/share/consolefonts/FullCyrSlav-VGA8.psf.gz)
set(FONT_HERSHEY_DIR /usr/share/hershey-fonts)
set(FONT_LATIN_FILE ${FONT_HERSHEY_DIR}/timesr.jhf)
set(FONT_CYRILLIC_FILE ${FONT_HERSHEY_DIR}/cyrilc_1.jhf)
set(FONT_COMPLEMENT_FILE ${FONT_HERSHEY_DIR}/cyrillic.jhf)

if(NOT EXISTS ${FONT_CONSOLE_FILE})
  message(FATAL_ERROR "${FONT_CONSOLE_FILE} is missing: install the Debian package console-setup-linux")
endif()
foreach(font ${FONT_LATIN_FILE} ${FONT_CYRILLIC_FILE} ${FONT_COMPLEMENT_FILE})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "${font} is missing: install the Debian package hershey-fonts-data")
  endif()
endforeach()

if(CMAKE_CROSSCOMPILING)
  # A cross build (the web page) builds the generator with the build machine's own compiler.
  include(ExternalProject)
  set(FONTGEN_HOST_DIR ${CMAKE_BINARY_DIR}/fontgen-host)
  ExternalProject_Add(fontgen_host
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/src/platform/fontgen
    BINARY_DIR ${FONTGEN_HOST_DIR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${FONTGEN_HOST_DIR}/fontgen)
  set(FONTGEN_COMMAND ${FONTGEN_HOST_DIR}/fontgen)
  set(FONTGEN_TARGET ${FONTGEN_HOST_DIR}/fontgen)
else()
  add_subdirectory(src/platform/fontgen)
  set(FONTGEN_COMMAND fontgen)
  set(FONTGEN_TARGET fontgen)
endif()

set(FONT_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated)
set(FONT_SOURCES ${FONT_INCLUDE_DIR}/font_data.cpp)
add_custom_command(
  OUTPUT ${FONT_INCLUDE_DIR}/font_data.cpp ${FONT_INCLUDE_DIR}/font_data.h
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FONT_INCLUDE_DIR}
  COMMAND ${FONTGEN_COMMAND} ${FONT_CONSOLE_FILE} ${FONT_LATIN_FILE} ${FONT_CYRILLIC_FILE} ${FONT_COMPLEMENT_FILE}
          ${FONT_INCLUDE_DIR}/font_data.cpp ${FONT_INCLUDE_DIR}/font_data.h
  DEPENDS ${FONTGEN_TARGET} ${FONT_CONSOLE_FILE} ${FONT_LATIN_FILE} ${FONT_CYRILLIC_FILE} ${FONT_COMPLEMENT_FILE}
  COMMENT "Generating the built-in fonts"
  VERBATIM)
