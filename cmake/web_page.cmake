# Script (cmake -P) run after the page's files are built: writes index.html with the version of
# this build (so that a browser never mixes a new page with an old cached .wasm) and the size of
# the .wasm (for the loading line), then precompressed copies (.gz, and .br when brotli is
# there) beside each file for servers that send them as they are.
# Variables: PAGE_SOURCE (web/index.html), OUT_DIR, GZIP, BROTLI (may be empty).
set(page_files resonance.wasm resonance.js lab.js lab.css lang.js page_texts.js)
set(hashes "")
foreach(file ${page_files})
  file(SHA256 ${OUT_DIR}/${file} hash)
  string(APPEND hashes ${hash})
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 12 LAB_VERSION)
file(SIZE ${OUT_DIR}/resonance.wasm LAB_WASM_BYTES)
# The operating mode the page's program starts in; the sound card's control shows in Apparatus.
if(NOT LAB_MODE)
  set(LAB_MODE simulation)
endif()
configure_file(${PAGE_SOURCE} ${OUT_DIR}/index.html @ONLY)

foreach(file ${page_files} index.html)
  execute_process(COMMAND ${GZIP} -9 -n -f -k ${OUT_DIR}/${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip of ${file} failed")
  endif()
  if(BROTLI)
    execute_process(COMMAND ${BROTLI} -f -q 11 -k ${OUT_DIR}/${file} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "brotli of ${file} failed")
    endif()
  endif()
endforeach()
