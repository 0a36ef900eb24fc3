// The link start of Apparatus mode: read BEGIN.CFG, greet the unit, or say the link failed.
#include "shell/link_start.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "link/operating_mode.h"
#include "link/serial_port.h"
#include "link/sound_calibration.h"
#include "link/sound_card_unit.h"
#include "experiment/calibration_screen.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "platform/lang.h"
#include "platform/program_name.h"
#include "shell/config.h"
#include "ui/key_wait.h"
#include "ui/screen.h"

namespace shell {
namespace {

constexpr auto CONNECTING_1 = "Ждите !!!"_cp866;
constexpr auto CONNECTING_2 = "Устанавливается связь компьютеpа с установкой."_cp866;
constexpr auto FAILURE_1 = "Внимание !!!"_cp866;
constexpr auto FAILURE_2 = "Сбой в pаботе - не устанавливается связь."_cp866;
constexpr auto FAILURE_3 = "Пpовеpьте наличие питания !!!"_cp866;

const char* const CONNECTING_LINES[] = {CONNECTING_1, CONNECTING_2, " "};
const char* const FAILURE_LINES[] = {FAILURE_1, FAILURE_2, FAILURE_3};
// A port that did not open: the power is not the point, the reason below says what is.
const char* const PORT_FAILURE_LINES[] = {FAILURE_1, FAILURE_2, " "};

constexpr std::size_t REASON_LINES = 3;
constexpr std::size_t SOURCE_LINES = 2;

// A reason with the device's name (or the port's address, its owner, its group) put in for its
// %s conversions, in order.
std::string withNames(const char* format, std::initializer_list<std::string_view> names) {
    std::string_view f = format;
    std::string text;
    for (std::string_view name : names) {
        const std::size_t at = f.find("%s");
        if (at == std::string_view::npos) break;
        text.append(f.substr(0, at)).append(name);
        f.remove_prefix(at + 2);
    }
    return text.append(f);
}
std::string withName(const char* format, const std::string& name) { return withNames(format, {name}); }

// The sound card as the unit.
constexpr auto CARD_CONNECTING_2 = "Открывается звуковая карта."_cp866;
constexpr auto CARD_FAILURE_2 = "Сбой - звуковая карта не открывается."_cp866;
constexpr auto UNCALIBRATED_1 = "Звуковая карта не откалибрована:"_cp866;
constexpr auto UNCALIBRATED_2 = "отношения и фазы - с ее погрешностями."_cp866;
constexpr auto UNCALIBRATED_3 = "Калибровка - <F2> на экране частоты."_cp866;
const char* const CARD_CONNECTING_LINES[] = {CONNECTING_1, CARD_CONNECTING_2, " "};
const char* const CARD_FAILURE_LINES[] = {FAILURE_1, CARD_FAILURE_2, " "};
const char* const UNCALIBRATED_LINES[] = {UNCALIBRATED_1, UNCALIBRATED_2, UNCALIBRATED_3};
constexpr float UNCALIBRATED_SECONDS = 3.0f;

std::string cardText(platform::SoundCardFault fault, const std::string& device) {
    using platform::SoundCardFault;
    switch (fault) {
        case SoundCardFault::NONE: return "";
        case SoundCardFault::NO_DEVICE:
            if (device.empty()) return lang::tr("нет звуковой карты с линейным входом");
            return withName(
                lang::tr("звуковая карта %s не найдена: их список - resonance-apparatus --list-sound-cards"), device);
        case SoundCardFault::MONO: return lang::tr("вход звуковой карты - моно: нужен стереофонический линейный вход");
        case SoundCardFault::NO_OUTPUT: return lang::tr("у звуковой карты нет выхода для генератора");
        case SoundCardFault::NO_ACCESS:
            return lang::tr("нет доступа к звуковой карте: ее не дает система или другая программа");
        case SoundCardFault::LOST:
        case SoundCardFault::MOVED: return lang::tr("звуковая карта отключена");
        case SoundCardFault::TIMED_OUT: break;
    }
    return lang::tr("звуковая карта не отвечает");
}

std::string portText(const apparatus::PortOpening& opening) {
    using platform::SerialFault;
    const std::string device = opening.device.data();
    switch (opening.result.fault) {
        case SerialFault::NONE: return "";
        case SerialFault::NOT_FOUND:
            if (device.empty()) {
                char address[8];
                std::snprintf(address, sizeof address, "%X",
                              static_cast<unsigned>(static_cast<uint16_t>(serialLink.portBase)));
                return withName(
                    lang::tr(
                        "нет порта с адресом %s: укажите в BEGIN.CFG 3F8, 2F8, 3E8, 2E8, номер 1-4 или путь к порту"),
                    address);
            }
            return withName(lang::tr("порт %s не найден"), device);
        case SerialFault::NO_ACCESS:
            // Joining dialout opens only a port of that group, not one of root's or of a tty group.
            if (std::string_view(opening.result.group.data()) == "dialout" && opening.result.groupMayOpen)
                return withName(lang::tr("нет доступа к порту %s: добавьте пользователя в группу dialout"), device);
            return withNames(lang::tr("нет доступа к порту %s: владелец %s, группа %s"),
                             {device, opening.result.owner.data(), opening.result.group.data()});
        case SerialFault::NOT_SERIAL: return withName(lang::tr("%s - не последовательный порт"), device);
        case SerialFault::BUSY: return withName(lang::tr("порт %s занят другой программой"), device);
        case SerialFault::OTHER: break;
    }
    return withName(lang::tr("порт %s не открывается: "), device) + std::strerror(opening.result.error);
}

// The text cut into lines of at most width characters: at the colon first, then between words,
// a word longer than a line across lines.
std::vector<std::string> wrapLines(const std::string& text, std::size_t width) {
    std::vector<std::string> parts;
    const std::size_t colon = text.find(": ");
    if (text.size() <= width || colon == std::string::npos) {
        parts.push_back(text);
    } else {
        parts.push_back(text.substr(0, colon + 1));
        parts.push_back(text.substr(colon + 2));
    }
    std::vector<std::string> lines;
    for (const std::string& part : parts) {
        std::string line;
        std::size_t pos = 0;
        while (pos < part.size()) {
            std::size_t end = part.find(' ', pos);
            if (end == std::string::npos) end = part.size();
            std::string_view word(part.data() + pos, end - pos);
            if (!line.empty() && line.size() + 1 + word.size() > width) {
                lines.push_back(line);
                line.clear();
            }
            if (!line.empty()) line += ' ';
            while (line.size() + word.size() > width) {
                const std::size_t room = width - line.size();
                line.append(word.substr(0, room));
                word.remove_prefix(room);
                lines.push_back(line);
                line.clear();
            }
            line.append(word);
            pos = end + 1;
        }
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// The reason a port or the card did not open (on the standard error stream too), and the line
// that says where the port came from, in a framed panel under the link panel, as wide as the
// screen allows.
void showReason(const ui::Panel& linkPanel, const ui::BorderFrame& frame, const std::string& reason,
                const std::string& source = "") {
    if (!reason.empty()) std::fprintf(stderr, "%s: %s\n", platform::programName(), reason.c_str());

    const ui::ScreenMetrics& s = ui::screen;
    ui::Panel panel = linkPanel;
    panel.x = static_cast<int16_t>(s.width / 40);
    panel.width = static_cast<int16_t>(s.width - 2 * panel.x);
    panel.y = static_cast<int16_t>(linkPanel.y + linkPanel.height + linkPanel.height / 2);
    const int cell = bgi::textwidth("H");
    const auto width = static_cast<std::size_t>(cell > 0 ? panel.width / cell - 2 : 1);
    std::vector<std::string> lines;
    if (!reason.empty()) lines = wrapLines(lang::fromUtf8(reason), width);
    if (lines.size() > REASON_LINES) lines.resize(REASON_LINES);
    if (!source.empty()) {
        std::vector<std::string> sourceLines = wrapLines(lang::fromUtf8(source), width);
        if (sourceLines.size() > SOURCE_LINES) sourceLines.resize(SOURCE_LINES);
        lines.insert(lines.end(), sourceLines.begin(), sourceLines.end());
    }
    // At least a line and a quarter for each line of text, however small the screen.
    panel.height = static_cast<int16_t>(
        std::max<int>(linkPanel.height * 3 / 4, static_cast<int>(lines.size() + 1) * s.charHeight * 5 / 4));
    std::vector<const char*> texts;
    for (const std::string& line : lines) texts.push_back(line.c_str());
    ui::drawBorderAroundPanel(frame, panel);
    ui::drawTextPanel(panel, static_cast<int16_t>(texts.size()), texts.data());
}

// Opens the card, loads its calibration or says there is none; 0 when the main menu may open.
int16_t startSoundCard(const ui::Panel& linkPanel, const ui::BorderFrame& frame) {
    ui::drawTextPanel(linkPanel, 3, CARD_CONNECTING_LINES);
    const platform::SoundCardFault fault = apparatus::openSoundCard();
    if (fault != platform::SoundCardFault::NONE) {
        ui::flushKeys();
        ui::drawTextPanel(linkPanel, 3, CARD_FAILURE_LINES);
        showReason(linkPanel, frame, cardText(fault, apparatus::soundCardDevice));
        (void)bios::bioskey(0);
        return 1;
    }
    // A calibration made with another card would correct this one with that one's errors.
    if (!apparatus::soundCalibration.valid || apparatus::soundCalibration.device != platform::soundCardName())
        (void)apparatus::loadCalibration(platform::soundCardName());
    if (soundCardOptions.calibrate) {
        soundCardOptions.calibrate = false;
        (void)experiment::runCalibration();
    }
    if (!apparatus::soundCalibration.valid) {
        ui::drawTextPanel(linkPanel, 3, UNCALIBRATED_LINES);
        (void)ui::waitKeyOrTimeout(UNCALIBRATED_SECONDS);
    }
    return 0;
}

}  // namespace

int16_t startLink(const ui::Panel& linkPanel, const ui::BorderFrame& frame) {
    bgi::cleardevice();
    ui::drawBorderAroundPanel(frame, linkPanel);
    ui::drawTextPanel(linkPanel, 3, CONNECTING_LINES);

    if (soundCardOptions.chosen)
        apparatus::useSoundCard(soundCardOptions.device);
    else
        (void)readConfig();
    if (apparatus::operatingMode == apparatus::SIMULATION) return 0;
    if (apparatus::soundCardChosen()) return startSoundCard(linkPanel, frame);
    // A card opened by an earlier pass has no part in the serial unit's work.
    platform::soundCardClose();
    if (apparatus::handshake(serialLink) != 0) return 0;

    ui::flushKeys();
    // A unit that does not answer gets the old panel; a port that did not open says why. Either
    // way the line below says which BEGIN.CFG named the port.
    if (apparatus::portOpening.result.fault == platform::SerialFault::NONE) {
        ui::drawTextPanel(linkPanel, 3, FAILURE_LINES);
        showReason(linkPanel, frame, "", configSource());
    } else {
        ui::drawTextPanel(linkPanel, 3, PORT_FAILURE_LINES);
        showReason(linkPanel, frame, portText(apparatus::portOpening), configSource());
    }
    (void)bios::bioskey(0);
    return 1;
}

}  // namespace shell
