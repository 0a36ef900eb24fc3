// The program from start-up to exit: returns the process exit code.
#pragma once

namespace shell {

int runProgram();

}  // namespace shell
