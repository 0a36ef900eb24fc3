// Every folder of the program back to its start state, so that a whole-program scenario starts
// clean whatever ran before it in the same test process.
#pragma once

#include "shell/config.h"
#include "support/headless_test.h"

namespace tests {

inline void resetProgramState() {
    resetLayers();
    // A test never reads the lab's configuration of the machine it runs on.
    shell::systemConfigPath = "/nonexistent/resonance/BEGIN.CFG";
}

}  // namespace tests
