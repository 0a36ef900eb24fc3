// Entry point: the program in a window, with the speaker and the serial device of this machine.
#include <cstdio>
#include <cstring>

#include "platform/backend.h"
#include "platform/lang.h"
#include "platform/sdl2/sdl2_backend.h"
#include "shell/program.h"

namespace {

constexpr const char* USAGE =
    "usage: %s [--user-folder] [--lang=CODE]\n"
    "  --user-folder  keep the files in ~/Resonance (made if missing)\n"
    "  --lang=CODE    the language of the screens: ru (the default), en; or RESONANCE_LANG=CODE\n";

}  // namespace

int main(int argc, char** argv) {
    bool userFolder = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--user-folder") == 0) {
            userFolder = true;
        } else if (std::strncmp(argv[i], "--lang=", 7) == 0) {
            continue;  // lang::selectAtStart
        } else {
            const bool help = std::strcmp(argv[i], "--help") == 0;
            std::fprintf(help ? stdout : stderr, USAGE, argv[0]);
            return help ? 0 : 2;
        }
    }
    if (!lang::selectAtStart(argc, argv)) return 2;
    platform::useBackend(sdl2::backend());
    shell::keepResultsOnDisk(userFolder);
    return shell::runProgram();
}
