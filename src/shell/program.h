// The program from start-up to exit: returns the process exit code.
#pragma once

namespace shell {

// Whether the run keeps autosave.dat in the current directory (results/autosave.h). Off at
// start, so that tests write no file unless they ask; the program's entry point switches it on
// through keepResultsOnDisk.
extern bool autosaveResults;
// Whether the run works in ~/Resonance even when the start folder can be written (the desktop
// menu's entries ask for it: their start folder is wherever the menu was).
extern bool useUserFolder;

// The entry point's choice before runProgram: autosave on, in ~/Resonance when inUserFolder.
void keepResultsOnDisk(bool inUserFolder);

// 0 after a normal end (ESC on the title screen after the main menu), 1 after the graphics error.
int runProgram();

// Puts every global of the shell back to its program-start value: the configuration and the
// main menu.
void resetShell();

// The whole program back to its start state: the reset of every folder, bottom up (the toolkit,
// the results, the link, the plotting pieces, the experiment, the processing, the analysis), then
// the shell's.
void resetProgram();

}  // namespace shell
