// Entry point: the program in a window, with the speaker, the serial device and the sound card of
// this machine.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "link/operating_mode.h"
#include "platform/backend.h"
#include "platform/lang.h"
#include "platform/sdl2/sdl2_backend.h"
#include "platform/sound_card.h"
#include "shell/config.h"
#include "shell/program.h"

namespace {

// Both usage texts are printf formats that receive one argument, the program name: keep exactly
// one %s in each and write a literal percent sign as %%.
constexpr const char* USAGE =
    "usage: %s [--user-folder] [--lang=CODE]\n"
    "  --user-folder  keep the files in ~/Resonance (made if missing)\n"
    "  --lang=CODE    the language of the screens: ru (the default), en; or RESONANCE_LANG=CODE\n";
constexpr const char* APPARATUS_USAGE =
    "usage: %s [--user-folder] [--lang=CODE] [--sound-card[=DEVICE]] [--calibrate] [--list-sound-cards]\n"
    "  --user-folder        keep the files in ~/Resonance (made if missing)\n"
    "  --lang=CODE          the language of the screens: ru (the default), en; or RESONANCE_LANG=CODE\n"
    "  --sound-card         measure with the sound card (the default one) instead of the unit\n"
    "                       that BEGIN.CFG names; --sound-card=DEVICE: the capture device of that name\n"
    "  --calibrate          calibrate the sound card before the main menu (with --sound-card)\n"
    "  --list-sound-cards   print the names of the capture devices and end\n";

// Tests the start value and not operatingMode, which the configuration can change, so the accepted
// options depend on the build alone.
bool apparatusBuild() { return apparatus::OPERATING_MODE_START == apparatus::APPARATUS; }

// Requested help goes to stdout with exit code 0; a wrong option gets the same text on stderr and
// 2.
int usage(const char* program, bool help) {
    std::fprintf(help ? stdout : stderr, apparatusBuild() ? APPARATUS_USAGE : USAGE, program);
    return help ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool userFolder = false;
    bool listCards = false;
    shell::SoundCardOptions card;
    // Options are taken from left to right and the later one wins: --sound-card after
    // --sound-card=DEVICE clears the name again. The first unknown argument ends the program, so
    // --help after a bad option still yields 2.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--user-folder") == 0) {
            userFolder = true;
        } else if (std::strncmp(arg, "--lang=", 7) == 0) {
            continue;  // lang::selectAtStart
        } else if (apparatusBuild() && std::strcmp(arg, "--sound-card") == 0) {
            card.chosen = true;
            card.device.clear();
        } else if (apparatusBuild() && std::strncmp(arg, "--sound-card=", 13) == 0) {
            card.chosen = true;
            // Skips the 13 characters of the option itself. Nothing after the equals sign leaves
            // the name empty, which means the default card.
            card.device = arg + 13;
        } else if (apparatusBuild() && std::strcmp(arg, "--calibrate") == 0) {
            card.calibrate = true;
        } else if (apparatusBuild() && std::strcmp(arg, "--list-sound-cards") == 0) {
            listCards = true;
        } else {
            // --help has no branch of its own and arrives here with the unknown options.
            return usage(argv[0], std::strcmp(arg, "--help") == 0);
        }
    }
    // Comes before the listing, whose error message is already translated.
    if (!lang::selectAtStart(argc, argv)) return 2;
    // Set before the card listing and the program, which both use the platform layer.
    platform::useBackend(sdl2::backend());
    // Ends before the results folder is chosen or the program started.
    if (listCards) {
        const std::vector<std::string> names = platform::soundCardNames();
        for (const std::string& name : names) std::printf("%s\n", name.c_str());
        if (!names.empty()) return 0;
        // An empty list would look like a program that did nothing.
        std::fprintf(stderr, "resonance-apparatus: %s\n", lang::tr("нет звуковой карты с линейным входом"));
        return 1;
    }
    // Calibrating asks for the card; a BEGIN.CFG that names it does too.
    shell::soundCardOptions = card;
    // The card options and the folder must both be set before runProgram, which takes no
    // arguments.
    shell::keepResultsOnDisk(userFolder);
    return shell::runProgram();
}
