# Installation and the Debian package. The fonts are compiled into the programs, so the
# executables, the desktop entries, the icons, the software centre's entry, the manual pages,
# the lab's example BEGIN.CFG and the documents are all there is.
#   cmake --install build [--prefix DIR]        installs them
#   (cd build && cpack)                         builds build/resonance_<version>_amd64.deb
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/icons.cmake)

set(PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

# The lab (or distribution) that builds the package names itself; the default names no one.
set(RESONANCE_MAINTAINER "Resonance lab maintainers" CACHE STRING
    "Maintainer of the Debian package: a name and, in angle brackets, an address")
# AppStream wants an identifier in the reverse-DNS form of a domain its publisher holds.
set(RESONANCE_APPSTREAM_ID "org.example.resonance" CACHE STRING
    "AppStream component identifier, reverse DNS of the publisher's domain")
set(RESONANCE_SCREENSHOT_URL "" CACHE STRING
    "Address of a screenshot for the software centre (a PNG saved with PrintScreen); empty: none")
# The date of this version: manual pages, changelog and the software centre's release entry.
set(RESONANCE_RELEASE_DATE 2026-12-25)
set(RESONANCE_CHANGELOG_DATE "Fri, 25 Dec 2026 12:00:00 +0000")
set(VERSION ${CMAKE_PROJECT_VERSION})
set(DOC_OUTPUT_DIR ${CMAKE_BINARY_DIR}/doc)

# gzip -n keeps the time stamp out, so that the same sources give the same package.
function(add_gzipped_file source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND gzip -9 -n -c ${source} > ${output}
                     DEPENDS ${source}
                     COMMENT "Compressing ${output}")
endfunction()

install(TARGETS resonance resonance-apparatus RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(tool unit-emulator resonance-report)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(FILES ${PACKAGING_DIR}/resonance.desktop ${PACKAGING_DIR}/resonance-apparatus.desktop
              ${PACKAGING_DIR}/resonance-sound-card.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PACKAGING_DIR}/resonance.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${ICON_SIZES})
  install(FILES ${ICON_DIR}/${size}x${size}/resonance.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The software centre's entry, named by its identifier.
if(RESONANCE_SCREENSHOT_URL)
  set(RESONANCE_METAINFO_SCREENSHOT "  <screenshots>
    <screenshot type=\"default\">
      <caption>The main menu</caption>
      <image>${RESONANCE_SCREENSHOT_URL}</image>
    </screenshot>
  </screenshots>
")
else()
  set(RESONANCE_METAINFO_SCREENSHOT "")
endif()
# The report tool is in the package when it is built.
if(TARGET resonance-report)
  set(RESONANCE_METAINFO_REPORT_BINARY "    <binary>resonance-report</binary>\n")
else()
  set(RESONANCE_METAINFO_REPORT_BINARY "")
endif()
set(METAINFO_FILE ${CMAKE_BINARY_DIR}/metainfo/${RESONANCE_APPSTREAM_ID}.metainfo.xml)
configure_file(${PACKAGING_DIR}/resonance.metainfo.xml.in ${METAINFO_FILE} @ONLY)
install(FILES ${METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The lab's BEGIN.CFG for every account, all commented out. The program reads it at
# /etc/resonance; installed under /usr (the package) it goes there, under any other prefix to
# PREFIX/etc/resonance, as GNUInstallDirs places a system configuration.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(resonance_etc /etc)
  else()
    set(resonance_etc \"\${CMAKE_INSTALL_PREFIX}/etc\")
  endif()
  file(INSTALL DESTINATION \"\${resonance_etc}/resonance\" TYPE FILE FILES \"${PACKAGING_DIR}/BEGIN.CFG\")")

# The documents, compressed as Debian keeps them: the README (the apparatus manual page points
# to it for the unit's protocol), the changelog and the machine-readable copyright, which also
# covers the font data compiled into the programs. The Hershey fonts' licence and its
# acknowledgements are taken from hershey-fonts-data's own copyright file, as they must travel
# with the font data word for word.
set(HERSHEY_COPYRIGHT_FILE /usr/share/doc/hershey-fonts-data/copyright)
if(NOT EXISTS ${HERSHEY_COPYRIGHT_FILE})
  message(FATAL_ERROR "${HERSHEY_COPYRIGHT_FILE} is missing: install the Debian package hershey-fonts-data")
endif()
file(READ ${HERSHEY_COPYRIGHT_FILE} hershey_copyright)
string(FIND "${hershey_copyright}" "Files: hershey-fonts/*.jhf" jhf_start)
if(jhf_start LESS 0)
  message(FATAL_ERROR "${HERSHEY_COPYRIGHT_FILE} has no paragraph for the .jhf font data")
endif()
string(SUBSTRING "${hershey_copyright}" ${jhf_start} -1 jhf_paragraph)
string(FIND "${jhf_paragraph}" "\n\n" jhf_end)
string(SUBSTRING "${jhf_paragraph}" 0 ${jhf_end} jhf_paragraph)
string(REGEX MATCH "\nCopyright: ([^\n]*)" _ "${jhf_paragraph}")
set(HERSHEY_COPYRIGHT "${CMAKE_MATCH_1}")
string(FIND "${jhf_paragraph}" "License: hershey-license\n" license_start)
if(license_start LESS 0 OR HERSHEY_COPYRIGHT STREQUAL "")
  message(FATAL_ERROR "${HERSHEY_COPYRIGHT_FILE}: no copyright or licence in the .jhf paragraph")
endif()
math(EXPR license_start "${license_start} + 25")
string(SUBSTRING "${jhf_paragraph}" ${license_start} -1 HERSHEY_LICENSE)
configure_file(${PACKAGING_DIR}/copyright.in ${DOC_OUTPUT_DIR}/copyright @ONLY)
configure_file(${PACKAGING_DIR}/changelog.in ${DOC_OUTPUT_DIR}/changelog @ONLY)
add_gzipped_file(${DOC_OUTPUT_DIR}/changelog ${DOC_OUTPUT_DIR}/changelog.gz)
add_gzipped_file(${CMAKE_SOURCE_DIR}/README.md ${DOC_OUTPUT_DIR}/README.md.gz)
add_custom_target(documents ALL DEPENDS ${DOC_OUTPUT_DIR}/changelog.gz ${DOC_OUTPUT_DIR}/README.md.gz)
install(FILES ${DOC_OUTPUT_DIR}/copyright ${DOC_OUTPUT_DIR}/changelog.gz ${DOC_OUTPUT_DIR}/README.md.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Manual pages carry the version and the date, and the languages of this build (the source's and
# one a catalogue of po/); they are installed compressed, as Debian's man expects them.
set(RESONANCE_MAN_LANGUAGES "\\fBru\\fR (the default)")
foreach(catalogue ${LANGUAGE_CATALOGUES})
  get_filename_component(code ${catalogue} NAME_WE)
  string(APPEND RESONANCE_MAN_LANGUAGES ", \\fB${code}\\fR")
endforeach()
set(MAN_PAGES resonance resonance-apparatus)
foreach(tool unit-emulator resonance-report)
  if(TARGET ${tool})
    list(APPEND MAN_PAGES ${tool})
  endif()
endforeach()
set(MAN_OUTPUTS "")
foreach(page ${MAN_PAGES})
  set(page_out ${CMAKE_BINARY_DIR}/man/${page}.1)
  configure_file(${PACKAGING_DIR}/man/${page}.1.in ${page_out} @ONLY)
  add_gzipped_file(${page_out} ${page_out}.gz)
  list(APPEND MAN_OUTPUTS ${page_out}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${MAN_OUTPUTS})
install(FILES ${MAN_OUTPUTS} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# --- Debian package -------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME resonance)
set(CPACK_PACKAGE_VERSION ${CMAKE_PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESONANCE_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/strip_package.cmake)
set(CPACK_PACKAGE_CONTACT "${RESONANCE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lab program on resonance in AC circuits")
# The summary above is the first line of the package's description; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
A teaching program for the university physics lab on resonance in series and
parallel AC circuits: acquire the generator and element signals, find their
frequency, amplitude and phase, and draw the frequency-response
characteristics. resonance works on a built-in circuit model;
resonance-apparatus reads the measuring unit on a serial port, or uses the
PC's sound card as the unit; unit-emulator stands in for the unit on a
pseudo-terminal; resonance-report turns results files into tables, plots and
a resonance fit for a lab report.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time dependencies come from the libraries the executables link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The report tool draws its text in DejaVu Sans, a data file no library link reveals.
if(TARGET resonance-report)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
endif()
# The lab's BEGIN.CFG is a configuration file: an upgrade keeps what the administrator wrote.
file(WRITE ${CMAKE_BINARY_DIR}/debian/conffiles "/etc/resonance/BEGIN.CFG\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
