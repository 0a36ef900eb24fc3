# The build's reading of the house's map (cmake/house_map.cmake): the library of each folder of
# src/, the libraries it links, the folders a library brings along, and the test kit's resets.
include(${CMAKE_CURRENT_LIST_DIR}/house_map.cmake)

# The library of a folder of src/: its name with "_" for "/" (backends/sdl2: backends_sdl2);
# nothing for a private folder (part of the library of the folder it lies in), the entry points,
# tools and tests.
function(house_target folder out)
  if(HOUSE_PRIVATE_${folder} OR folder MATCHES "^(main|bench|tools/.*|tests/.*)$")
    set(${out} "" PARENT_SCOPE)
  else()
    string(REPLACE "/" "_" target "${folder}")
    set(${out} "${target}" PARENT_SCOPE)
  endif()
endfunction()

# Links a target with the libraries of the folders the map lets a folder use. A library that
# this build makes no target of (the window's in the page's build, the page's in the desktop's)
# is left out.
function(house_link target folder)
  get_target_property(type ${target} TYPE)
  set(scope PUBLIC)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  elseif(type STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  endif()
  foreach(used IN LISTS HOUSE_USES_${folder})
    house_target("${used}" used_target)
    if(NOT used_target STREQUAL "" AND TARGET ${used_target})
      target_link_libraries(${target} ${scope} ${used_target})
    endif()
  endforeach()
endfunction()

# Links the library of every folder of src/ that this build has with the libraries of the
# folders it uses.
function(house_link_libraries)
  foreach(folder IN LISTS HOUSE_FOLDERS)
    house_target("${folder}" target)
    if(NOT target STREQUAL "" AND TARGET ${target})
      house_link(${target} ${folder})
    endif()
  endforeach()
endfunction()

# The folder and every folder beneath it that its library brings along, bottom up in the map's
# order; private folders are part of their folder's library.
function(house_below folder out)
  set(reached "${folder}")
  set(queue "${folder}")
  while(queue)
    list(POP_FRONT queue current)
    foreach(used IN LISTS HOUSE_USES_${current})
      list(FIND reached "${used}" seen)
      if(seen EQUAL -1)
        list(APPEND reached "${used}")
        list(APPEND queue "${used}")
      endif()
    endforeach()
  endwhile()
  set(ordered "")
  foreach(candidate IN LISTS HOUSE_FOLDERS)
    list(FIND reached "${candidate}" found)
    if(found GREATER -1)
      list(APPEND ordered "${candidate}")
    endif()
  endforeach()
  set(${out} "${ordered}" PARENT_SCOPE)
endfunction()

# Writes the test kit's tests::resetLayers (tests/support/headless_test.h) for the tests of a
# folder: the resets of the folder and of every folder beneath it, bottom up.
function(house_reset_source folder file)
  house_below("${folder}" below)
  set(includes "")
  set(calls "")
  foreach(used IN LISTS below)
    if(HOUSE_RESET_${used})
      list(GET HOUSE_RESET_${used} 0 function)
      list(GET HOUSE_RESET_${used} 1 header)
      string(APPEND includes "#include \"${header}\"\n")
      string(APPEND calls "    ${function}();\n")
    endif()
  endforeach()
  set(text "// Made by the build from cmake/house_map.cmake: the resets of ${folder}/ and of the folders\n")
  string(APPEND text "// beneath it, bottom up.\n#include \"support/headless_test.h\"\n${includes}\n")
  string(APPEND text "namespace tests {\n\nvoid resetLayers() {\n${calls}}\n\n}  // namespace tests\n")
  file(CONFIGURE OUTPUT "${file}" CONTENT "${text}" @ONLY)
endfunction()
