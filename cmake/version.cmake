# Writes the version header that every program's --version prints: the project's version and,
# where the sources are a git checkout, the commit they were built from (with "-modified" when
# the work tree differs from it). Run at every build; the header is rewritten only when its
# text changes, so an unchanged commit rebuilds nothing.
#
#   cmake -DSOURCE_DIR=<checkout> -DOUTPUT=<file.h> -DVERSION=<x.y.z> -P cmake/version.cmake
cmake_minimum_required(VERSION 3.25)

set(commit "")
find_program(GIT git)
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(commit "")
  else()
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(changes)
      string(APPEND commit "-modified")
    endif()
  endif()
endif()

if(commit)
  set(line "${VERSION} (commit ${commit})")
else()
  set(line "${VERSION}")
endif()
set(text "// Made by the build (cmake/version.cmake); not kept in the sources.
#pragma once

#define RESONANCE_VERSION \"${VERSION}\"
#define RESONANCE_COMMIT \"${commit}\"
// What --version prints after the program's name.
#define RESONANCE_VERSION_LINE \"${line}\"
")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
