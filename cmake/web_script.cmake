# Script (cmake -P): the page's script lab.js, made of its modules one after the other, so that
# the page fetches one file before its first frame.
# Variables: OUT (the script to write), PARTS (the modules, a ;-list, in loading order).
set(script "")
foreach(part ${PARTS})
  file(READ ${part} text)
  get_filename_component(name ${part} NAME)
  string(APPEND script "// ---- ${name}\n${text}\n")
endforeach()
file(WRITE ${OUT}.part "${script}")
file(RENAME ${OUT}.part ${OUT})
