# The program as a web page (Simulation mode): the platform's web backend, the page's files and
# the page tests. Included by the top CMakeLists.txt when the compiler is emscripten's.
# The web toolchain's C++ library is a little older than the desktop's.
target_compile_options(platform PRIVATE "SHELL:-include ${CMAKE_SOURCE_DIR}/src/backends/web/libcxx_compat.h")

set(WEB_OUTPUT_DIR ${CMAKE_BINARY_DIR}/web)
set(WEB_PAGE_FILES lab.css)
# The page's script in its modules, in the order they load: the language first (it translates
# the page before the others write into it), the core last (it starts them and the program).
# The sound card's control (card.js) is a script of the Apparatus page alone, loaded before lab.js.
set(WEB_SCRIPT_MODULES lang.js screen_reader.js layout.js keys.js files.js storage_status.js speaker.js lab.js)
list(TRANSFORM WEB_SCRIPT_MODULES PREPEND ${CMAKE_SOURCE_DIR}/web/)
set(WEB_CARD_MODULES ${CMAKE_SOURCE_DIR}/web/card.js)

# Two programs: the Simulation page (index.html) and the Apparatus page (apparatus.html), whose
# unit is the sound card (only that page carries the card's code).
#
# Waits yield to the browser through Asyncify. Of its own it would instrument every function an
# indirect call might reach, nearly the whole program; it instruments only the functions that
# can be on the stack of a wait (cmake/web_asyncify_list.py, from the program linked once with
# nothing instrumented), so the page's code is a quarter smaller. Its saved stacks must hold the
# deepest wait of the program (a screen inside a menu inside the main loop).
# The program allocates little (saved screen areas, a few vectors): the small allocator does.
set(WEB_LINK_OPTIONS -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
    -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sMALLOC=emmalloc -sTEXTDECODER=2
    -sEXPORTED_RUNTIME_METHODS=FS,stringToUTF8,UTF8ToString
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/src/backends/web/storage.js")
set(ASYNCIFY_DIR ${CMAKE_BINARY_DIR}/asyncify)
# Binaryen comes with Debian's emscripten.
find_program(WASM_OPT wasm-opt)
if(NOT WASM_OPT)
  message(STATUS "wasm-opt not found: the page's code is as emscripten leaves it (Debian package binaryen)")
endif()
file(WRITE ${ASYNCIFY_DIR}/none.txt "no-function-is-instrumented\n")
# The page's scripts are minified with Debian's terser where it is installed.
find_file(TERSER_BUNDLE bundle.min.cjs PATHS /usr/share/nodejs/terser/dist NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_program(NODE_FOR_PAGE NAMES node nodejs)
if(NOT TERSER_BUNDLE OR NOT NODE_FOR_PAGE)
  message(STATUS "terser not found: the page's scripts are not minified (Debian package node-terser)")
endif()
foreach(program resonance resonance-apparatus)
  set(mode simulation)
  set(options ${WEB_LINK_OPTIONS})
  set(scripts ${CMAKE_SOURCE_DIR}/src/backends/web/storage.js)
  if(program STREQUAL "resonance-apparatus")
    set(mode apparatus)
    list(APPEND options "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/src/backends/web/sound_card.js")
    list(APPEND scripts ${CMAKE_SOURCE_DIR}/src/backends/web/sound_card.js)
  endif()
  # Once with nothing instrumented and the functions' names, for the list of those to instrument.
  add_executable(${program}-calls src/main_web.cpp $<TARGET_OBJECTS:start_mode_${mode}>)
  add_executable(${program} src/main_web.cpp $<TARGET_OBJECTS:start_mode_${mode}>)
  set(list ${ASYNCIFY_DIR}/${program}.txt)
  add_custom_command(OUTPUT ${list}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/web_asyncify_list.py ${ASYNCIFY_DIR}/${program}.wasm
            ${CMAKE_SOURCE_DIR}/src ${list}
    DEPENDS ${program}-calls ${CMAKE_SOURCE_DIR}/cmake/web_asyncify_list.py ${WEB_SOURCES}
    VERBATIM)
  add_custom_target(${program}-asyncify-list DEPENDS ${list})
  add_dependencies(${program} ${program}-asyncify-list)
  foreach(target ${program}-calls ${program})
    house_link(${target} main)
    if(mode STREQUAL "apparatus")
      target_compile_definitions(${target} PRIVATE WEB_SOUND_CARD=1)
    endif()
  endforeach()
  target_link_options(${program}-calls PRIVATE ${options} --profiling-funcs -sASYNCIFY_ONLY=@${ASYNCIFY_DIR}/none.txt)
  set_target_properties(${program}-calls PROPERTIES OUTPUT_NAME ${program} RUNTIME_OUTPUT_DIRECTORY ${ASYNCIFY_DIR}
    LINK_DEPENDS "${scripts}")
  target_link_options(${program} PRIVATE ${options} -sASYNCIFY_ONLY=@${list})
  set_target_properties(${program} PROPERTIES LINK_DEPENDS "${scripts};${list}" RUNTIME_OUTPUT_DIRECTORY ${WEB_OUTPUT_DIR})
  if(TERSER_BUNDLE AND NODE_FOR_PAGE)
    add_custom_command(TARGET ${program} POST_BUILD
      COMMAND ${NODE_FOR_PAGE} ${CMAKE_SOURCE_DIR}/cmake/web_minify.cjs ${TERSER_BUNDLE} ${WEB_OUTPUT_DIR}/${program}.js
      VERBATIM)
  endif()
  # Binaryen's optimizer once more over the instrumented code, until it shrinks no further (0.7 KB
  # as brotli); the features are those the code has (the page's browsers have more).
  if(WASM_OPT)
    add_custom_command(TARGET ${program} POST_BUILD
      COMMAND ${WASM_OPT} -Oz --converge --mvp-features --enable-mutable-globals ${WEB_OUTPUT_DIR}/${program}.wasm
              -o ${WEB_OUTPUT_DIR}/${program}.wasm
      VERBATIM)
  endif()
endforeach()
set(web_page_outputs)
foreach(file ${WEB_PAGE_FILES})
  add_custom_command(OUTPUT ${WEB_OUTPUT_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${file} ${WEB_OUTPUT_DIR}/${file}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/${file})
  list(APPEND web_page_outputs ${WEB_OUTPUT_DIR}/${file})
endforeach()
foreach(script lab card)
  if(script STREQUAL "lab")
    set(parts ${WEB_SCRIPT_MODULES})
  else()
    set(parts ${WEB_CARD_MODULES})
  endif()
  set(minify_script "")
  if(TERSER_BUNDLE AND NODE_FOR_PAGE)
    set(minify_script COMMAND ${NODE_FOR_PAGE} ${CMAKE_SOURCE_DIR}/cmake/web_minify.cjs ${TERSER_BUNDLE} ${WEB_OUTPUT_DIR}/${script}.js)
  endif()
  add_custom_command(OUTPUT ${WEB_OUTPUT_DIR}/${script}.js
    COMMAND ${CMAKE_COMMAND} -DOUT=${WEB_OUTPUT_DIR}/${script}.js "-DPARTS=${parts}"
            -P ${CMAKE_SOURCE_DIR}/cmake/web_script.cmake
    ${minify_script}
    DEPENDS ${parts} ${CMAKE_SOURCE_DIR}/cmake/web_script.cmake ${CMAKE_SOURCE_DIR}/cmake/web_minify.cjs
    VERBATIM)
  list(APPEND web_page_outputs ${WEB_OUTPUT_DIR}/${script}.js)
endforeach()
# index.html carries the build's version and the .wasm's size; every file gets its compressed copies.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
find_program(BROTLI_EXECUTABLE brotli)
if(NOT BROTLI_EXECUTABLE)
  message(STATUS "brotli not found: the page gets .gz copies only (Debian package brotli)")
  set(BROTLI_EXECUTABLE "")
endif()
add_custom_command(OUTPUT ${WEB_OUTPUT_DIR}/index.html ${WEB_OUTPUT_DIR}/apparatus.html ${WEB_OUTPUT_DIR}/resonance.wasm.gz
  COMMAND ${CMAKE_COMMAND} -DPAGE_SOURCE=${CMAKE_SOURCE_DIR}/web/index.html -DOUT_DIR=${WEB_OUTPUT_DIR}
          -DGZIP=${GZIP_EXECUTABLE} -DBROTLI=${BROTLI_EXECUTABLE} -P ${CMAKE_SOURCE_DIR}/cmake/web_page.cmake
  DEPENDS resonance resonance-apparatus ${web_page_outputs} ${PAGE_TEXTS} ${PAGE_CATALOGUES} ${CMAKE_SOURCE_DIR}/web/index.html
          ${CMAKE_SOURCE_DIR}/cmake/web_page.cmake)
add_custom_target(web_page ALL DEPENDS ${web_page_outputs} ${WEB_OUTPUT_DIR}/index.html ${WEB_OUTPUT_DIR}/apparatus.html
                  ${PAGE_TEXTS})

if(RESONANCE_TESTS AND EXISTS ${CMAKE_SOURCE_DIR}/tests/web/CMakeLists.txt)
  enable_testing()
  add_subdirectory(tests/web)
endif()
