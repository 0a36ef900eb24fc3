// The name the program's lines on the terminal begin with: the program that runs.
#pragma once

namespace platform {

// "resonance" until the entry point names the program that runs.
const char* programName();
// Written once by the entry point, before anything is printed.
void setProgramName(const char* name);

}  // namespace platform
