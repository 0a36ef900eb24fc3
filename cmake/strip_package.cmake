# Run by CPack on the files it is about to package: the programs lose the compiler's
# identification and note sections as well, as Debian's own packages do (dh_strip).
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
foreach(program ${programs})
  execute_process(COMMAND ${CPACK_RESONANCE_STRIP} --remove-section=.comment --remove-section=.note ${program}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CPACK_RESONANCE_STRIP} failed on ${program}")
  endif()
endforeach()
