// Parsing BEGIN.CFG: three values, each after any "//" comment lines.
#include "shell/config.h"

#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "link/measuring_unit.h"
#include "link/operating_mode.h"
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

// A unit's word (any case) ends the value, as "sound" does, or a device name follows its colon
// to the end of the line ("sound:NAME"); false, and the stream as it was, for a word that no
// unit has. No earlier file could mean a port by a unit's word: no port value begins with
// "sound".
bool readUnitWord(std::FILE* stream) {
    const long start = std::ftell(stream);
    std::array<char, 256> line{};
    if (std::fscanf(stream, "%255[^\n]", line.data()) != 1) return false;
    std::string text = line.data();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    const std::size_t end = text.find_first_of(": \t\r\v\f");
    const std::string word = text.substr(0, end);
    std::string device;
    if (end != std::string::npos && text[end] == ':') {
        device = text.substr(end + 1);
        while (!device.empty() && std::isspace(static_cast<unsigned char>(device.front()))) device.erase(0, 1);
    }
    if (apparatus::chooseUnitNamed(word, device)) return true;
    std::fseek(stream, start, SEEK_SET);
    return false;
}

// The first value: a port base address in hexadecimal, a COM number 0..4, a device path, or a
// unit's word; false when there is none to read.
bool readPort(std::FILE* stream) {
    // Blanks and line ends before the value.
    (void)!std::fscanf(stream, " ");
    const int first = std::getc(stream);
    if (first == EOF) return false;
    std::ungetc(first, stream);
    if (readUnitWord(stream)) return true;
    // Any other word is what the old reading made of it: a port value, or nothing read and the
    // port as it was.
    apparatus::chooseSerialUnit();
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
    if (int mode = 0; std::fscanf(stream, "%d", &mode) == 1)
        apparatus::setOperatingMode(apparatus::operatingModeOfNumber(mode));
    return portRead;
}

}  // namespace shell
