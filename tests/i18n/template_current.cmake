# po/resonance.pot must hold what the extractor makes of the sources today: a text added, changed
# or removed without regenerating it fails here. The source references (#: file:line) are left out
# of the comparison, so that an edit which only moves a text does not ask for a new template.
execute_process(COMMAND ${PYTHON} ${ROOT}/tools/i18n/extract_texts.py ${ROOT} ${OUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the extractor failed")
endif()
file(STRINGS ${OUT} made ENCODING UTF-8)
file(STRINGS ${ROOT}/po/resonance.pot kept ENCODING UTF-8)
list(FILTER made EXCLUDE REGEX "^#: ")
list(FILTER kept EXCLUDE REGEX "^#: ")
if(NOT made STREQUAL kept)
  message(FATAL_ERROR "po/resonance.pot is out of date: run tools/i18n/extract_texts.py . po/resonance.pot "
                      "and msgmerge -U po/LANG.po po/resonance.pot")
endif()
