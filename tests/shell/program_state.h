// Every subsystem of the program back to its start state, so that a whole-program scenario
// starts clean whatever ran before it in the same test process.
#pragma once

#include "shell/config.h"
#include "shell/program.h"

namespace tests {

inline void resetProgramState() {
    shell::resetProgram();
    // A test never reads the lab's configuration of the machine it runs on.
    shell::systemConfigPath = "/nonexistent/resonance/BEGIN.CFG";
}

}  // namespace tests
