// Entry point: the program in a window, with the speaker and the serial device of this machine.
#include "platform/backend.h"
#include "platform/sdl2/sdl2_backend.h"
#include "shell/program.h"

int main() {
    platform::useBackend(sdl2::backend());
    shell::autosaveResults = true;
    return shell::runProgram();
}
