// Parsing BEGIN.CFG: three values, each after any "//" comment lines.
#include "shell/config.h"

#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "link/operating_mode.h"
#include "link/sound_card_unit.h"
#include "platform/serial.h"
#include "results/comment_lines.h"

namespace shell {

namespace {

struct BaudDivisor {
    long baud;
    int16_t divisor;
};
constexpr std::array<BaudDivisor, 10> DIVISORS{{{300, 384},
                                                {600, 192},
                                                {1200, 96},
                                                {2400, 48},
                                                {4800, 24},
                                                {9600, 12},
                                                {19200, 6},
                                                {38400, 3},
                                                {57600, 2},
                                                {115200, 1}}};
constexpr int16_t OTHER_BAUD_DIVISOR = 6;

// A remark may follow a value on its line.
void skipRestOfLine(std::FILE* stream) {
    char rest[80];
    (void)!std::fgets(rest, sizeof rest, stream);
}

// "sound" (any case) ends the value, or "sound:" starts a device name that runs to the end of the
// line; no earlier file could mean a port by it, since no port value begins with an s.
bool readSoundCard(std::FILE* stream) {
    std::array<char, 256> line{};
    if (std::fscanf(stream, "%255[^\n]", line.data()) != 1) return false;
    std::string text = line.data();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    std::string word = text.substr(0, 6);
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string device;
    if (word == "sound:") {
        device = text.substr(6);
        while (!device.empty() && std::isspace(static_cast<unsigned char>(device.front()))) device.erase(0, 1);
    } else if (word.substr(0, 5) != "sound" ||
               (word.size() > 5 && !std::isspace(static_cast<unsigned char>(word[5])))) {
        // Not the sound card: the value cannot be read, the port keeps what it held.
        return false;
    }
    apparatus::useSoundCard(device);
    return true;
}

// The first value: a port base address in hexadecimal, a COM number 0..4, a device path, or the
// sound card; false when there is none to read.
bool readPort(std::FILE* stream) {
    // Blanks and line ends before the value.
    (void)!std::fscanf(stream, " ");
    const int first = std::getc(stream);
    if (first == EOF) return false;
    std::ungetc(first, stream);
    if (first == 's' || first == 'S') {
        if (readSoundCard(stream)) return true;
        // What the old reading made of it: nothing read, the port as it was.
        apparatus::useSerialUnit();
        return false;
    }
    apparatus::useSerialUnit();
    if (first == '/') {
        std::array<char, 256> path{};
        if (std::fscanf(stream, "%255s", path.data()) != 1) return false;
        serialLink.device = path;
        serialLink.portBase = 0;
        return true;
    }
    unsigned port = static_cast<uint16_t>(serialLink.portBase);
    if (std::fscanf(stream, "%x", &port) != 1) return false;
    // The value is a 16-bit word, as the port table's entries are.
    port &= 0xFFFF;
    if (port <= 4) port = platform::comPortAddress(port);
    serialLink.portBase = static_cast<int16_t>(port);
    serialLink.device = {};
    return true;
}

}  // namespace

int16_t divisorOfBaud(long baud) {
    for (const BaudDivisor& entry : DIVISORS)
        if (entry.baud == baud) return entry.divisor;
    return OTHER_BAUD_DIVISOR;
}

bool holdsValue(std::FILE* stream) {
    bool found = false;
    results::skipByteOrderMark(stream);
    for (;;) {
        results::skipCommentLines(stream);
        const int c = std::getc(stream);
        if (c == EOF) break;
        if (!std::isspace(c)) {
            found = true;
            break;
        }
    }
    std::rewind(stream);
    return found;
}

bool parseConfig(std::FILE* stream) {
    results::skipByteOrderMark(stream);
    results::skipCommentLines(stream);
    const bool portRead = readPort(stream);

    skipRestOfLine(stream);
    results::skipCommentLines(stream);
    // A rate that cannot be read counts as any other rate.
    long baud = 0;
    if (std::fscanf(stream, "%ld", &baud) != 1) baud = 0;
    serialLink.divisor = divisorOfBaud(baud);

    skipRestOfLine(stream);
    results::skipCommentLines(stream);
    int mode = apparatus::operatingMode;
    if (std::fscanf(stream, "%d", &mode) == 1) apparatus::setOperatingMode(mode);
    return portRead;
}

}  // namespace shell
