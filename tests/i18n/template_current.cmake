# po/resonance.pot must be what the extractor makes of the sources today: a text added, changed or
# moved without regenerating it fails here.
execute_process(COMMAND ${PYTHON} ${ROOT}/tools/i18n/extract_texts.py ${ROOT} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the extractor failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${ROOT}/po/resonance.pot RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "po/resonance.pot is out of date: run tools/i18n/extract_texts.py . po/resonance.pot "
                      "and msgmerge -U po/LANG.po po/resonance.pot")
endif()
