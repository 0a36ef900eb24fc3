# The layer check on small trees, each breaking the map in one way or in none: the check must
# pass the clean tree and fail each other one with the problem named.
#
#   cmake -DCHECK=<cmake/check_layers.cmake> -DWORK=<scratch folder> -P check_cases.cmake
cmake_minimum_required(VERSION 3.25)

# low with its private part at the bottom, left and right beside each other above it, high on
# top; a tool on low.
set(MAP_FOLDERS [=[
house_folder(low/private PRIVATE USES low)
house_folder(low         USES low/private)
house_folder(left        USES low)
house_folder(right       USES low)
house_folder(high        USES left right)
house_folder(tools/tool  USES low)
house_tests(tests/support)
]=])

# Every folder including what the map lets it, the tests included.
set(CLEAN_TREE
  src/low/low.h "#pragma once\n#include \"low/private/inner.h\"\n"
  src/low/private/inner.h "#pragma once\n#include <vector>\n"
  src/left/left.h "#pragma once\n#include \"low/low.h\"\n"
  src/right/right.h "#pragma once\n#include \"low/low.h\"\n"
  src/high/high.cpp "#include \"left/left.h\"\n#include \"right/right.h\"\n#include \"generated.h\"\n"
  tools/tool/tool.cpp "#include \"low/low.h\"\n"
  tests/support/kit.h "#pragma once\n"
  tests/low/low_fixture.h "#pragma once\n#include \"low/low.h\"\n#include \"support/kit.h\"\n"
  tests/low/low_test.cpp "#include \"low_fixture.h\"\n#include \"low/private/inner.h\"\n"
  tests/high/high_fixture.h "#pragma once\n#include \"left/left.h\"\n"
  tests/high/high_test.cpp "#include \"high/high_fixture.h\"\n#include \"low/low_fixture.h\"\n#include \"low/low.h\"\n")

set(failures 0)

# Writes the clean tree with the case's files added and the map (the clean one unless given),
# runs the check on it and compares its end with the expectation: PASS, or a regular expression
# its message must match.
function(layer_case name expect map)
  set(root "${WORK}/${name}")
  file(REMOVE_RECURSE "${root}")
  set(entries ${CLEAN_TREE} ${ARGN})
  while(entries)
    list(POP_FRONT entries path text)
    string(REPLACE "\\n" "\n" text "${text}")
    file(WRITE "${root}/${path}" "${text}")
  endwhile()
  if(map STREQUAL "")
    set(map "${MAP_FOLDERS}")
  endif()
  get_filename_component(syntax "${CHECK}" DIRECTORY)
  file(WRITE "${root}/map.cmake" "include(${syntax}/house_map_syntax.cmake)\n${map}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DMAP=${root}/map.cmake -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX REPLACE "[ \t\r\n]+" " " said "${out}")
  if(expect STREQUAL "PASS")
    if(NOT rc EQUAL 0)
      message(SEND_ERROR "${name}: the check failed a tree the map allows:\n${out}")
      math(EXPR failures "${failures} + 1")
    endif()
  elseif(rc EQUAL 0)
    message(SEND_ERROR "${name}: the check passed; expected a failure matching \"${expect}\"")
    math(EXPR failures "${failures} + 1")
  elseif(NOT said MATCHES "${expect}")
    message(SEND_ERROR "${name}: the check failed, but not with \"${expect}\":\n${out}")
    math(EXPR failures "${failures} + 1")
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

layer_case(clean PASS "")
layer_case(upward "src/low/up.h: includes src/left/left.h, a file of left, which the map does not let low use" ""
           src/low/up.h "#include \"left/left.h\"\n")
layer_case(sibling "a file of right, which the map does not let left use" ""
           src/left/side.h "#include \"right/right.h\"\n")
# A folder of the program uses only what it names, not what those use in turn.
layer_case(past_a_level "a file of low, which the map does not let high use" ""
           src/high/deep.h "#include \"low/low.h\"\n")
layer_case(private_from_outside "a file of low/private, which the map does not let left use" ""
           src/left/peek.h "#include \"low/private/inner.h\"\n")
layer_case(test_reaching_up "a file of left, which the map does not let tests/low use" ""
           tests/low/up_test.cpp "#include \"left/left.h\"\n")
layer_case(fixture_above "a file of tests/high, which the map does not let tests/low use" ""
           tests/low/fixture_test.cpp "#include \"high/high_fixture.h\"\n")
layer_case(test_reaching_a_private_below "a file of low/private, which the map does not let tests/high use" ""
           tests/high/peek_test.cpp "#include \"low/private/inner.h\"\n")
layer_case(tool_reaching_up "a file of left, which the map does not let tools/tool use" ""
           tools/tool/up.cpp "#include \"left/left.h\"\n")
layer_case(stray_folder "src/stray/stray.h: the folder src/stray/ has no place in the map" ""
           src/stray/stray.h "#pragma once\n")
layer_case(map_out_of_order "the map: high uses left, which is listed after it" [=[
house_folder(low/private PRIVATE USES low)
house_folder(low         USES low/private)
house_folder(high        USES left right)
house_folder(left        USES low)
house_folder(right       USES low)
house_folder(tools/tool  USES low)
house_tests(tests/support)
]=])
layer_case(map_names_no_folder "the map: left uses middle, which is no folder of the map" [=[
house_folder(low/private PRIVATE USES low)
house_folder(low         USES low/private)
house_folder(left        USES low middle)
house_folder(right       USES low)
house_folder(high        USES left right)
house_folder(tools/tool  USES low)
house_tests(tests/support)
]=])
layer_case(include_cycle "an include cycle: src/low/a.h -> src/low/b.h -> src/low/a.h" ""
           src/low/a.h "#include \"b.h\"\n" src/low/b.h "#include \"a.h\"\n")
layer_case(include_by_macro "src/low/m.h: an include the check cannot follow: #include LOW_HEADER" ""
           src/low/m.h "#include LOW_HEADER\n")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) of the layer check went wrong")
endif()
message(STATUS "the layer check passed the clean tree and failed each broken one with its problem")
