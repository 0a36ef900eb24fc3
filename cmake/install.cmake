# Installation and the Debian package. The fonts are compiled into the programs, so the
# executables, the desktop entries, the icon, the manual pages and the README are all there is.
#   cmake --install build [--prefix DIR]        installs them
#   (cd build && cpack)                         builds build/resonance_<version>_amd64.deb
include(GNUInstallDirs)

set(PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

install(TARGETS resonance resonance-apparatus RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(tool unit-emulator resonance-report)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(FILES ${PACKAGING_DIR}/resonance.desktop ${PACKAGING_DIR}/resonance-apparatus.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PACKAGING_DIR}/resonance.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The apparatus manual page points to the README for the protocol of the measuring unit.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Manual pages carry the version; they are installed compressed, as
# Debian's man expects them.
set(MAN_PAGES resonance resonance-apparatus)
foreach(tool unit-emulator resonance-report)
  if(TARGET ${tool})
    list(APPEND MAN_PAGES ${tool})
  endif()
endforeach()
set(VERSION ${CMAKE_PROJECT_VERSION})
set(MAN_OUTPUTS "")
foreach(page ${MAN_PAGES})
  set(page_in ${PACKAGING_DIR}/man/${page}.1.in)
  set(page_out ${CMAKE_BINARY_DIR}/man/${page}.1)
  configure_file(${page_in} ${page_out} @ONLY)
  # -n keeps the time stamp out, so that the same sources give the same package.
  add_custom_command(OUTPUT ${page_out}.gz
                     COMMAND gzip -9 -n -c ${page_out} > ${page_out}.gz
                     DEPENDS ${page_out}
                     COMMENT "Compressing the manual page ${page}.1")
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
set(CPACK_PACKAGE_CONTACT "Resonance lab maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lab program on resonance in AC circuits")
# The summary above is the first line of the package's description; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
A teaching program for the university physics lab on resonance in series and
parallel AC circuits: acquire the generator and element signals, find their
frequency, amplitude and phase, and draw the frequency-response
characteristics. resonance works on a built-in circuit model;
resonance-apparatus reads the measuring unit on a serial port; unit-emulator
stands in for the unit on a pseudo-terminal; resonance-report turns results
files into tables, plots and a resonance fit for a lab report.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time dependencies come from the libraries the executables link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The report tool draws its text in DejaVu Sans, a data file no library link reveals.
if(TARGET resonance-report)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
endif()
include(CPack)
