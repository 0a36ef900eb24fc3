// unit-emulator: the measuring unit on a pseudo-terminal, for labs without the hardware and for tests.
//
//   unit-emulator [--baud N] [--fault none|silent|echo|wrong|stall|garbage] [--fault-count N]
//                 [--stall-after BYTES] [--seed N] [--link PATH] [--log FILE] [--lang=CODE]
//   unit-emulator --version | --help
//
// Prints the path of the pseudo-terminal on the first line of its output; put that path (or the
// --link path) as the first value of BEGIN.CFG.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/lang.h"
#include "resonance_version.h"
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

// A line on the standard error stream after the program's name.
void complain(const std::string& text) { std::fprintf(stderr, "unit-emulator: %s\n", text.c_str()); }

// A translated text with its %s put in.
std::string withName(const char* format, const std::string& name) {
    const std::string f = format;
    const std::size_t at = f.find("%s");
    return at == std::string::npos ? f : f.substr(0, at) + name + f.substr(at + 2);
}

// Characters of a UTF-8 text as a terminal lays them out.
std::size_t columnsOf(const std::string& utf8) {
    std::size_t columns = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
    return columns;
}

void printHelp() {
    const std::string n = "N";  // a number, in every language
    std::printf("%s\n", lang::tr("Использование: unit-emulator [параметры]"));
    std::printf("%s\n", lang::tr("Измерительная установка на псевдотерминале; путь к нему - первая строка вывода."));
    std::string languages;
    for (std::size_t i = 0; i < lang::languageCount(); ++i)
        languages += i == 0 ? std::string(lang::languageCode(i)) + " " + lang::tr("(по умолчанию)")
                            : ", " + std::string(lang::languageCode(i));
    const std::vector<std::pair<std::string, std::string>> options = {
        {"--baud " + n, lang::tr("скорость из BEGIN.CFG (57600 по умолчанию)")},
        {"--fault " + std::string(lang::tr("ВИД")), "none, silent, echo, wrong, stall, garbage"},
        {"--fault-count " + n, lang::tr("с --fault wrong: неверных ответов до верного (0 - все неверные)")},
        {"--stall-after " + std::string(lang::tr("БАЙТЫ")), lang::tr("с --fault stall: байтов блока до остановки")},
        {"--seed " + n, lang::tr("начальное число шума (1 по умолчанию)")},
        {"--link " + std::string(lang::tr("ПУТЬ")), lang::tr("символическая ссылка на терминал по этому пути")},
        {"--log " + std::string(lang::tr("ФАЙЛ")), lang::tr("записывать в файл принятые байты и события")},
        {"--lang=" + std::string(lang::tr("КОД")), withName(lang::tr("язык сообщений: %s"), languages)},
        {"--version", lang::tr("вывести версию программы и закончить")},
        {"--help", lang::tr("вывести эту справку и закончить")},
    };
    std::size_t width = 0;
    for (const auto& o : options) width = std::max(width, columnsOf(o.first));
    std::printf("\n");
    for (const auto& o : options)
        std::printf("  %s%*s  %s\n", o.first.c_str(), static_cast<int>(width - columnsOf(o.first)), "",
                    o.second.c_str());
}

int usage(const std::string& why) {
    complain(why + "; " + withName(lang::tr("справка: %s --help"), "unit-emulator"));
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (!lang::selectAtStart(argc, argv)) return 2;
    unit::Settings settings;
    std::string linkPath;
    std::string logPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--version") {
            std::printf("unit-emulator %s\n", RESONANCE_VERSION_LINE);
            return 0;
        }
        if (arg == "--help") {
            printHelp();
            return 0;
        }
        if (arg.rfind("--lang=", 0) == 0) continue;  // lang::selectAtStart
        const bool known = arg == "--baud" || arg == "--fault" || arg == "--fault-count" || arg == "--stall-after" ||
                           arg == "--seed" || arg == "--link" || arg == "--log";
        if (!known) return usage(withName(lang::tr("неизвестный параметр %s"), arg));
        if (i + 1 >= argc) return usage(withName(lang::tr("у параметра %s нет значения"), arg));
        const std::string value = argv[++i];
        if (arg == "--baud")
            settings.baud = std::atol(value.c_str());
        else if (arg == "--fault") {
            if (!unit::parseFault(value, settings.fault))
                return usage(withName(lang::tr("неизвестная неисправность %s"), value));
        } else if (arg == "--fault-count")
            settings.faultCount = std::atoi(value.c_str());
        else if (arg == "--stall-after")
            settings.stallAfterBytes = std::atoi(value.c_str());
        else if (arg == "--seed")
            settings.seed = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else if (arg == "--link")
            linkPath = value;
        else
            logPath = value;
    }
    if (settings.baud <= 0) return usage(lang::tr("скорость должна быть больше нуля"));

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        complain(withName(lang::tr("нет псевдотерминала: %s"), std::strerror(errno)));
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
        complain(withName(lang::tr("нет псевдотерминала: %s"), std::strerror(errno)));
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
            complain(withName(lang::tr("--link %s: такой файл уже есть, и это не символическая ссылка"), linkPath));
            return 1;
        }
        unlink(linkPath.c_str());
        if (symlink(slavePath.c_str(), linkPath.c_str()) != 0) {
            complain("--link " + linkPath + ": " + std::strerror(errno));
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
