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

void printHelp() {
    const std::string n = "N";  // a number, in every language
    std::printf("%s\n", lang::tr("Использование: unit-emulator [параметры]"));
    std::printf("%s\n", lang::tr("Измерительная установка на псевдотерминале; путь к нему - первая строка вывода."));
    const std::string languages = lang::languageList();
    const std::vector<std::pair<std::string, std::string>> options = {
        {"--baud " + n, lang::tr("скорость из BEGIN.CFG (57600 по умолчанию)")},
        {"--fault " + std::string(lang::tr("ВИД")), "none, silent, echo, wrong, stall, garbage"},
        {"--fault-count " + n, lang::tr("с --fault wrong: неверных ответов до верного (0 - все неверные)")},
        {"--stall-after " + std::string(lang::tr("БАЙТЫ")), lang::tr("с --fault stall: байтов блока до остановки")},
        {"--seed " + n, lang::tr("начальное число шума (1 по умолчанию)")},
        {"--link " + std::string(lang::tr("ПУТЬ")), lang::tr("символическая ссылка на терминал по этому пути")},
        {"--log " + std::string(lang::tr("ФАЙЛ")), lang::tr("записывать в файл принятые байты и события")},
        {"--lang=" + std::string(lang::tr("КОД")), lang::withNames(lang::tr("язык сообщений: %s"), {languages})},
        {"--version", lang::tr("вывести версию программы и закончить")},
        {"--help", lang::tr("вывести эту справку и закончить")},
    };
    std::printf("\n%s", lang::optionTable(options).c_str());
}

// A refused command line: why, and where the help is.
void refuse(const std::string& why) {
    complain(why + "; " + lang::withNames(lang::tr("справка: %s --help"), {"unit-emulator"}));
}

// What the command line asks for.
struct Options {
    unit::Settings settings;
    std::string linkPath;
    std::string logPath;
};
enum class Parsed : uint8_t { RUN, HELP, VERSION, REJECTED };

// Reads the options; REJECTED after its line (exit code 2).
Parsed parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--version") return Parsed::VERSION;
        if (arg == "--help") return Parsed::HELP;
        if (arg.rfind("--lang=", 0) == 0) continue;  // lang::selectAtStart
        const bool known = arg == "--baud" || arg == "--fault" || arg == "--fault-count" || arg == "--stall-after" ||
                           arg == "--seed" || arg == "--link" || arg == "--log";
        if (!known) {
            refuse(lang::withNames(lang::tr("неизвестный параметр %s"), {arg}));
            return Parsed::REJECTED;
        }
        if (i + 1 >= argc) {
            refuse(lang::withNames(lang::tr("у параметра %s нет значения"), {arg}));
            return Parsed::REJECTED;
        }
        const std::string value = argv[++i];
        if (arg == "--baud")
            o.settings.baud = std::atol(value.c_str());
        else if (arg == "--fault") {
            if (!unit::parseFault(value, o.settings.fault)) {
                refuse(lang::withNames(lang::tr("неизвестная неисправность %s"), {value}));
                return Parsed::REJECTED;
            }
        } else if (arg == "--fault-count")
            o.settings.faultCount = std::atoi(value.c_str());
        else if (arg == "--stall-after")
            o.settings.stallAfterBytes = std::atoi(value.c_str());
        else if (arg == "--seed")
            o.settings.seed = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        else if (arg == "--link")
            o.linkPath = value;
        else
            o.logPath = value;
    }
    if (o.settings.baud <= 0) {
        refuse(lang::tr("скорость должна быть больше нуля"));
        return Parsed::REJECTED;
    }
    return Parsed::RUN;
}

// The pseudo-terminal: the side we talk on and the side the program opens.
struct Terminal {
    int master = -1;
    int slave = -1;
    std::string slavePath;
};

bool openTerminal(Terminal& t) {
    t.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (t.master < 0 || grantpt(t.master) != 0 || unlockpt(t.master) != 0) {
        complain(lang::withNames(lang::tr("нет псевдотерминала: %s"), {std::strerror(errno)}));
        return false;
    }
    const char* slaveName = ptsname(t.master);
    if (slaveName == nullptr) return false;
    t.slavePath = slaveName;
    // Holding the other side open keeps the terminal alive between the program's opens, and
    // makes it raw before the program sets it up itself.
    // Without it the master reports a hang-up whenever the program has the device closed, and
    // the serving loop would spin.
    t.slave = open(t.slavePath.c_str(), O_RDWR | O_NOCTTY);
    if (t.slave < 0) {
        complain(lang::withNames(lang::tr("нет псевдотерминала: %s"), {std::strerror(errno)}));
        return false;
    }
    termios tio{};
    tcgetattr(t.slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(t.slave, TCSANOW, &tio);
    fcntl(t.master, F_SETFL, fcntl(t.master, F_GETFL) | O_NONBLOCK);
    return true;
}

// The --link path made to name the terminal; false when a file of another kind is there. A link
// that cannot be made is told and given up (linkPath cleared).
bool makeLink(std::string& linkPath, const std::string& target) {
    if (linkPath.empty()) return true;
    // Only a link of our own kind is replaced: a mistyped path must not cost a file.
    struct stat existing {};
    if (lstat(linkPath.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        complain(
            lang::withNames(lang::tr("--link %s: такой файл уже есть, и это не символическая ссылка"), {linkPath}));
        return false;
    }
    unlink(linkPath.c_str());
    if (symlink(target.c_str(), linkPath.c_str()) != 0) {
        complain("--link " + linkPath + ": " + std::strerror(errno));
        linkPath.clear();
    }
    return true;
}

void logReceived(std::FILE* log, const uint8_t* bytes, ssize_t n) {
    std::fprintf(log, "rx");
    for (ssize_t i = 0; i < n; ++i) std::fprintf(log, " %02X", bytes[i]);
    std::fprintf(log, "\n");
}

// The unit's events since the last look, one line each.
void logEvents(std::FILE* log, const unit::UnitState& state, unit::UnitState& logged) {
    if (state.resets != logged.resets) std::fprintf(log, "reset\n");
    if (state.handshakes != logged.handshakes) std::fprintf(log, "handshake\n");
    if (state.inquiries != logged.inquiries) std::fprintf(log, "inquiry\n");
    if (state.frequencyWords.size() != logged.frequencyWords.size())
        std::fprintf(log, "frequency %u\n", static_cast<unsigned>(state.frequencyWord));
    if (state.blocks != logged.blocks) std::fprintf(log, "block\n");
    logged = state;
}

// Answers the program on the terminal until a signal asks to stop.
void serve(int master, const unit::Settings& settings, std::FILE* log) {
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
            if (log != nullptr) logReceived(log, buffer, n);
            for (ssize_t i = 0; i < n; ++i) {
                out.clear();
                unit::receiveByte(state, buffer[i], at, out);
                pending.insert(pending.end(), out.begin(), out.end());
            }
            if (log != nullptr) logEvents(log, state, logged);
        }
        // Whatever is due goes out; the rest waits for its time on the line.
        const uint64_t sendNow = nowUs();
        while (!pending.empty() && pending.front().atUs <= sendNow) {
            const uint8_t byte = pending.front().byte;
            if (write(master, &byte, 1) != 1) break;
            pending.pop_front();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!lang::selectAtStart(argc, argv)) return 2;
    Options o;
    switch (parseOptions(argc, argv, o)) {
        case Parsed::VERSION: std::printf("unit-emulator %s\n", RESONANCE_VERSION_LINE); return 0;
        case Parsed::HELP: printHelp(); return 0;
        case Parsed::REJECTED: return 2;
        case Parsed::RUN: break;
    }
    Terminal terminal;
    if (!openTerminal(terminal) || !makeLink(o.linkPath, terminal.slavePath)) return 1;
    std::FILE* log = o.logPath.empty() ? nullptr : std::fopen(o.logPath.c_str(), "w");
    if (log != nullptr) setvbuf(log, nullptr, _IOLBF, 0);

    std::printf("%s\n", terminal.slavePath.c_str());
    std::fflush(stdout);
    signal(SIGINT, onSignal);
    signal(SIGTERM, onSignal);
    signal(SIGHUP, onSignal);
    serve(terminal.master, o.settings, log);

    if (!o.linkPath.empty() && pointsTo(o.linkPath, terminal.slavePath)) unlink(o.linkPath.c_str());
    if (log != nullptr) std::fclose(log);
    close(terminal.slave);
    close(terminal.master);
    return 0;
}
