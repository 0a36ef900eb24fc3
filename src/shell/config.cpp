// Reading BEGIN.CFG: three values, each after any "//" comment lines.
#include "shell/config.h"

#include <array>
#include <filesystem>
#include <memory>
#include <system_error>

#include "link/operating_mode.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "platform/serial.h"
#include "results/comment_lines.h"
#include "ui/key_wait.h"
#include "ui/screen.h"

namespace shell {

apparatus::SerialLink serialLink{};

namespace {

constexpr auto MISSING_FILE_TEXT = "Отсутствует файл BEGIN.CFG. Будьте внимательны!"_cp866;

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

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Only a regular file is read: opening a pipe of that name would wait for a writer for ever.
File openIfRegular(const char* name) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(name, error)) return nullptr;
    return File(std::fopen(name, "r"));
}

// DOS found the file whatever the case of its name; a lab may well have written it in lower case.
File openConfigFile() {
    File file = openIfRegular("BEGIN.CFG");
    if (!file) file = openIfRegular("begin.cfg");
    return file;
}

// A remark may follow a value on its line.
void skipRestOfLine(std::FILE* stream) {
    char rest[80];
    (void)!std::fgets(rest, sizeof rest, stream);
}

// The first value: a port base address in hexadecimal, a COM number 0..4, or a device path.
void readPort(std::FILE* stream) {
    (void)std::fscanf(stream, " ");
    const int first = std::getc(stream);
    if (first == EOF) return;
    std::ungetc(first, stream);
    if (first == '/') {
        std::array<char, 256> path{};
        if (std::fscanf(stream, "%255s", path.data()) == 1) {
            serialLink.device = path;
            serialLink.portBase = 0;
        }
        return;
    }
    unsigned port = static_cast<uint16_t>(serialLink.portBase);
    if (std::fscanf(stream, "%x", &port) != 1) return;
    // The value is a 16-bit word, as the port table's entries are.
    port &= 0xFFFF;
    if (port <= 4) port = platform::comPortAddress(port);
    serialLink.portBase = static_cast<int16_t>(port);
    serialLink.device = {};
}

}  // namespace

int16_t divisorOfBaud(long baud) {
    for (const BaudDivisor& entry : DIVISORS)
        if (entry.baud == baud) return entry.divisor;
    return OTHER_BAUD_DIVISOR;
}

int16_t readConfig() {
    const ui::ScreenMetrics& s = ui::screen;
    ui::Panel warning{};
    warning.x = static_cast<int16_t>(s.width / 10);
    warning.width = static_cast<int16_t>(s.width * 4 / 5);
    warning.y = static_cast<int16_t>(s.height / 2);
    warning.height = static_cast<int16_t>(s.height / 16);
    warning.frameColour = ui::colourOf(bgi::DARKGRAY);
    warning.fillColour = ui::colourOf(bgi::LIGHTGRAY);
    warning.textColour = ui::colourOf(bgi::BLACK);
    warning.caption = MISSING_FILE_TEXT;

    const File file = openConfigFile();
    if (!file) {
        (void)ui::showTimedMessage(warning, 1.0f);
        serialLink.portBase = 0x2F8;
        serialLink.divisor = 2;
        serialLink.device = {};
        return -1;
    }
    std::FILE* stream = file.get();

    results::skipByteOrderMark(stream);
    results::skipCommentLines(stream);
    readPort(stream);

    skipRestOfLine(stream);
    results::skipCommentLines(stream);
    // A rate that cannot be read counts as any other rate.
    long baud = 0;
    if (std::fscanf(stream, "%ld", &baud) != 1) baud = 0;
    serialLink.divisor = divisorOfBaud(baud);

    skipRestOfLine(stream);
    results::skipCommentLines(stream);
    int mode = apparatus::operatingMode;
    if (std::fscanf(stream, "%d", &mode) == 1)
        apparatus::operatingMode = (mode == apparatus::APPARATUS || mode == apparatus::SIMULATION)
                                       ? static_cast<int16_t>(mode)
                                       : apparatus::SIMULATION;
    return 0;
}

void resetConfig() { serialLink = apparatus::SerialLink{}; }

}  // namespace shell
