// A Simulation session through the program's own loop on the headless backend: three chains of
// ten experiments around the model's resonance, each processed automatically and recorded, then
// saved from the analysis as session.dat in the directory given on the command line.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "backends/headless/harness.h"
#include "platform/bios.h"
#include "shell/program.h"

namespace {

// The generator's frequencies of a chain, Hz: denser near the resonance at about 232 Hz.
constexpr int FREQUENCIES[] = {200, 210, 220, 226, 230, 234, 238, 244, 254, 264};
constexpr int CHAINS = 3;
constexpr int STEP_HZ = 2;

void steps(int fromHz, int toHz) {
    for (int f = fromHz; f != toHz; f += fromHz < toHz ? STEP_HZ : -STEP_HZ)
        headless::pushKey(fromHz < toHz ? bios::KEY_RIGHT : bios::KEY_LEFT);
}

// From the main menu on Experiment: a run at toHz, kept, processed automatically and recorded
// with chainKey (0: the first result, which takes no question); back on Experiment.
void recordedExperiment(int fromHz, int toHz, uint16_t chainKey) {
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER});
    steps(fromHz, toHz);
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_DOWN});
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ENTER});
    if (chainKey != 0) headless::pushKey(chainKey);
    headless::pushKeys({bios::KEY_SPACE, bios::KEY_UP});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    std::error_code error;
    std::filesystem::current_path(argv[1], error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    headless::install();

    // The greeting, the university name and the title screen, at moments of virtual time.
    headless::pushKeyAt(1'000'000, bios::KEY_ENTER);
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER});
    headless::pushKeyAt(20'000'000, bios::KEY_ENTER);

    // In Simulation the circuit changes with the experiment after the one recorded with END, so
    // END goes on the last experiment of a chain, and each chain is one model circuit.
    int at = 200;
    for (int chain = 1; chain <= CHAINS; ++chain) {
        for (int i = 0; i < 10; ++i) {
            const bool first = chain == 1 && i == 0;
            const bool last = i == 9 && chain < CHAINS;
            recordedExperiment(at, FREQUENCIES[i], first ? 0 : last ? bios::KEY_END : bios::KEY_HOME);
            at = FREQUENCIES[i];
        }
    }

    // The analysis' table, F10, a new name in the file dialog, the message and the key after it.
    headless::pushKeys({bios::KEY_DOWN, bios::KEY_DOWN, bios::KEY_ENTER, bios::KEY_F10});
    headless::typeText("session.dat");
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_SPACE, bios::KEY_SPACE});
    try {
        shell::runProgram();
    } catch (const headless::ScriptEnded&) {
        // The script ends in the analysis, after the save.
    }
    if (!std::filesystem::is_regular_file("session.dat")) {
        std::fprintf(stderr, "session.dat was not written\n");
        return 1;
    }
    std::printf("%s/session.dat\n", argv[1]);
    return 0;
}
