// unit-emulator: the measuring unit on a pseudo-terminal, for labs without the hardware and for tests.
//
//   unit-emulator [--baud N] [--fault none|silent|echo|wrong|stall|garbage] [--fault-count N]
//                 [--stall-after BYTES] [--seed N] [--link PATH] [--log FILE]
//
// Prints the path of the pseudo-terminal on the first line of its output; put that path (or the
// --link path) as the first value of BEGIN.CFG.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "unit_emulator/unit_model.h"

namespace {

volatile sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

uint64_t nowUs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// The link still names our terminal (another emulator may have taken the path since).
bool pointsTo(const std::string& link, const std::string& target) {
    char buffer[4096];
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
    return n >= 0 && std::string(buffer, static_cast<std::size_t>(n)) == target;
}

int usage() {
    std::fprintf(
        stderr,
        "usage: unit-emulator [--baud N] [--fault none|silent|echo|wrong|stall|garbage]\n"
        "                     [--fault-count N] [--stall-after BYTES] [--seed N] [--link PATH] [--log FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    unit::Settings settings;
    std::string linkPath;
    std::string logPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        if (arg == "--baud")
            settings.baud = std::atol(value.c_str());
        else if (arg == "--fault") {
            if (!unit::parseFault(value, settings.fault)) return usage();
        } else if (arg == "--fault-count")
            settings.faultCount = std::atoi(value.c_str());
        else if (arg == "--stall-after")
            settings.stallAfterBytes = std::atoi(value.c_str());
        else if (arg == "--seed")
            settings.seed = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else if (arg == "--link")
            linkPath = value;
        else if (arg == "--log")
            logPath = value;
        else
            return usage();
    }
    if (settings.baud <= 0) return usage();

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("unit-emulator: pseudo-terminal");
        return 1;
    }
    const char* slaveName = ptsname(master);
    if (slaveName == nullptr) return 1;
    const std::string slavePath = slaveName;
    // Holding the other side open keeps the terminal alive between the program's opens, and
    // makes it raw before the program sets it up itself.
    // Without it the master reports a hang-up whenever the program has the device closed, and
    // the loop below would spin.
    const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) {
        std::perror("unit-emulator: pseudo-terminal");
        return 1;
    }
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    if (!linkPath.empty()) {
        // Only a link of our own kind is replaced: a mistyped path must not cost a file.
        struct stat existing {};
        if (lstat(linkPath.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
            std::fprintf(stderr, "unit-emulator: --link %s exists and is no symbolic link\n", linkPath.c_str());
            return 1;
        }
        unlink(linkPath.c_str());
        if (symlink(slavePath.c_str(), linkPath.c_str()) != 0) {
            std::perror("unit-emulator: --link");
            linkPath.clear();
        }
    }
    std::FILE* log = logPath.empty() ? nullptr : std::fopen(logPath.c_str(), "w");
    if (log != nullptr) setvbuf(log, nullptr, _IOLBF, 0);

    std::printf("%s\n", slavePath.c_str());
    std::fflush(stdout);
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    signal(SIGHUP, onSignal);

    unit::UnitState state = unit::makeUnit(settings);
    std::deque<unit::Emission> pending;
    std::vector<unit::Emission> out;
    unit::UnitState logged = state;
    while (!stopRequested) {
        const uint64_t now = nowUs();
        // A byte that is due waits for room on the line (the program may not be reading); one
        // that is not due yet waits for its time.
        const bool due = !pending.empty() && pending.front().atUs <= now;
        int timeoutMs = 100;
        if (!pending.empty() && !due) timeoutMs = static_cast<int>((pending.front().atUs - now + 999) / 1000);
        pollfd p{master, static_cast<short>(POLLIN | (due ? POLLOUT : 0)), 0};
        if (poll(&p, 1, timeoutMs) < 0) continue;

        uint8_t buffer[512];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) {
            const uint64_t at = nowUs();
            if (log != nullptr) {
                std::fprintf(log, "rx");
                for (ssize_t i = 0; i < n; ++i) std::fprintf(log, " %02X", buffer[i]);
                std::fprintf(log, "\n");
            }
            for (ssize_t i = 0; i < n; ++i) {
                out.clear();
                unit::receiveByte(state, buffer[i], at, out);
                pending.insert(pending.end(), out.begin(), out.end());
            }
            if (log != nullptr) {
                if (state.resets != logged.resets) std::fprintf(log, "reset\n");
                if (state.handshakes != logged.handshakes) std::fprintf(log, "handshake\n");
                if (state.inquiries != logged.inquiries) std::fprintf(log, "inquiry\n");
                if (state.frequencyWords.size() != logged.frequencyWords.size())
                    std::fprintf(log, "frequency %u\n", static_cast<unsigned>(state.frequencyWord));
                if (state.blocks != logged.blocks) std::fprintf(log, "block\n");
                logged = state;
            }
        }
        // Whatever is due goes out; the rest waits for its time on the line.
        const uint64_t sendNow = nowUs();
        while (!pending.empty() && pending.front().atUs <= sendNow) {
            const uint8_t byte = pending.front().byte;
            if (write(master, &byte, 1) != 1) break;
            pending.pop_front();
        }
    }
    if (!linkPath.empty() && pointsTo(linkPath, slavePath)) unlink(linkPath.c_str());
    if (log != nullptr) std::fclose(log);
    close(slave);
    close(master);
    return 0;
}
