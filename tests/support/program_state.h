// Every subsystem of the program back to its start state, so that a whole-program scenario
// starts clean whatever ran before it in the same test process.
#pragma once

namespace tests {

void resetProgramState();

}  // namespace tests
