// Every subsystem of the program back to its start state, so that a whole-program scenario
// starts clean whatever ran before it in the same test process.
#pragma once

#include "shell/program.h"

namespace tests {

inline void resetProgramState() { shell::resetProgram(); }

}  // namespace tests
