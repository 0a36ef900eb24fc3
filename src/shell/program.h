// The program from start-up to exit: returns the process exit code.
#pragma once

namespace shell {

// 0 after a normal end (ESC on the title screen after the main menu), 1 after the graphics error.
int runProgram();

// Puts every global of the shell back to its program-start value: the configuration and the
// main menu.
void resetShell();

// The whole program back to its start state: every subsystem's reset, the shell's last.
void resetProgram();

}  // namespace shell
