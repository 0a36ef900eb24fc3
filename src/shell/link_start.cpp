// The link start of Apparatus mode: read BEGIN.CFG, greet the unit, or say the link failed.
#include "shell/link_start.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/calibration_screen.h"
#include "link/measuring_unit.h"
#include "link/sound_card_unit.h"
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
const char* const CONNECTING_LINES[] = {CONNECTING_1, CONNECTING_2, " "};

constexpr std::size_t REASON_LINES = 3;
constexpr std::size_t SOURCE_LINES = 2;
// How long the link panel shows the unit's notice after a start, unless a key comes first.
constexpr float START_NOTICE_SECONDS = 3.0f;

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

void drawLines(const ui::Panel& linkPanel, const apparatus::UnitNotice& lines) {
    ui::drawTextPanel(linkPanel, lines.lineCount, lines.lines.data());
}

}  // namespace

bool startLink(const ui::Panel& linkPanel, const ui::BorderFrame& frame) {
    if (!apparatus::carriesApparatusUnits() || !apparatus::measuringUnit().hasLink()) return true;
    bgi::cleardevice();
    ui::drawBorderAroundPanel(frame, linkPanel);
    ui::drawTextPanel(linkPanel, 3, CONNECTING_LINES);

    if (soundCardOptions.chosen)
        (void)apparatus::chooseUnitNamed(apparatus::SOUND_CARD_WORD, soundCardOptions.device);
    else
        (void)readConfig();
    // The file may have switched to Simulation, whose unit has no link.
    apparatus::MeasuringUnit& unit = apparatus::measuringUnit();
    if (!unit.hasLink()) return true;
    if (const apparatus::UnitNotice connecting = unit.connecting(); connecting.lineCount > 0)
        drawLines(linkPanel, connecting);

    const apparatus::UnitStart start = apparatus::beginUnit();
    if (!start.ready) {
        ui::flushKeys();
        drawLines(linkPanel, start.failure);
        showReason(linkPanel, frame, start.reason, start.namedByConfiguration ? configSource() : "");
        (void)bios::bioskey(0);
        return false;
    }
    if (soundCardOptions.calibrate && unit.controls().calibration) {
        soundCardOptions.calibrate = false;
        (void)experiment::runCalibration();
    }
    if (const apparatus::UnitNotice notice = unit.startNotice(); notice.lineCount > 0) {
        drawLines(linkPanel, notice);
        (void)ui::waitKeyOrTimeout(START_NOTICE_SECONDS);
    }
    return true;
}

}  // namespace shell
