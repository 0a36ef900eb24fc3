# The two statements a house map is written in (cmake/house_map.cmake tells what they mean):
#   house_folder(<folder> [USES <folder>...] [RESET <function> <header>] [PRIVATE])
#   house_tests(<test folder> [TESTS <folder>...] [USES <folder>...])
# Each folder's entries become HOUSE_USES_<folder>, HOUSE_RESET_<folder>, HOUSE_PRIVATE_<folder>
# and HOUSE_TESTS_<folder>; HOUSE_FOLDERS and HOUSE_TEST_FOLDERS list the folders in order.
set(HOUSE_FOLDERS "")
set(HOUSE_TEST_FOLDERS "")

macro(house_folder name)
  cmake_parse_arguments(HOUSE_ARG "PRIVATE" "" "USES;RESET" ${ARGN})
  list(APPEND HOUSE_FOLDERS ${name})
  set(HOUSE_USES_${name} ${HOUSE_ARG_USES})
  set(HOUSE_RESET_${name} ${HOUSE_ARG_RESET})
  set(HOUSE_PRIVATE_${name} ${HOUSE_ARG_PRIVATE})
endmacro()

macro(house_tests name)
  cmake_parse_arguments(HOUSE_ARG "" "" "TESTS;USES" ${ARGN})
  list(APPEND HOUSE_TEST_FOLDERS ${name})
  set(HOUSE_TESTS_${name} ${HOUSE_ARG_TESTS})
  set(HOUSE_USES_${name} ${HOUSE_ARG_USES})
endmacro()
