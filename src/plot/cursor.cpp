// The crosshair cursor and its readout strip.
#include "plot/cursor.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "plot/mapping.h"
#include "ui/key_wait.h"
#include "ui/screen.h"

namespace plot {

namespace {

constexpr auto TITLE = "Опpеделение кооpдинат на гpафике экспеpиментальной зависимости"_cp866;
constexpr auto HINT = "(Ctrl+) СТРЕЛКИ, HOME, END - пеpемещение, <ESC> - выход"_cp866;

// Each caption leaves a gap for its value panel.
struct ReadoutRow {
    const char* caption;
    const char* format;
    bool right;  // in the right part of the strip, from 4/7 of the width on
};

constexpr auto TIME_CAPTION = "       Вpемя:           мсек"_cp866;
constexpr auto VOLTAGE_CAPTION = "   Hапpяжение:          вольт"_cp866;
constexpr auto FREQUENCY_CAPTION = "     Частота:           герц"_cp866;
constexpr auto AMPLITUDE_CAPTION = "Относит.ампл.:          "_cp866;
constexpr auto PHASE_CAPTION = " Разность фаз:          град."_cp866;

const std::array<ReadoutRow, 5> ROWS = {{
    {TIME_CAPTION.c_str(), "%.2f", false},
    {VOLTAGE_CAPTION.c_str(), "%.2f", true},
    {FREQUENCY_CAPTION.c_str(), "%.0f", false},
    {AMPLITUDE_CAPTION.c_str(), "%.3f", true},
    {PHASE_CAPTION.c_str(), "%.2f", true},
}};

// A readout holds 7 characters; a longer value shows this sign instead of a cut number.
constexpr std::size_t READOUT_LENGTH = 7;
using ReadoutText = std::array<char, READOUT_LENGTH + 1>;
constexpr char DOES_NOT_FIT = '*';

struct CursorScreen {
    ui::Panel title;
    ui::Panel xRow;  // the left rectangle of the strip, with the x quantity's caption
    ui::Panel yRow;  // the right rectangle, with the y quantity's caption
    ui::Panel xValue;
    ui::Panel yValue;
    const char* xFormat = "";
    const char* yFormat = "";
};

CursorScreen cursorScreen(const ui::Panel& a, PlotKind kind) {
    const ui::ScreenMetrics& s = ui::screen;
    const bool signal = kind == PlotKind::SIGNAL_PLOT;
    const ReadoutRow& xRow = ROWS[signal ? 0 : 2];
    const ReadoutRow& yRow = ROWS[signal ? 1 : kind == PlotKind::AMPLITUDE_GRAPH ? 3 : 4];
    const auto panel = [](int x, int width, int y, int height, const char* caption) {
        return ui::rolePanel(x, width, y, height, bgi::BLUE, bgi::BLUE, bgi::WHITE, caption);
    };
    const int rowWidth = a.width * 15 / 35;
    const int rowY = a.y - s.charHeight * 5 / 3;
    const int rowHeight = s.charHeight * 4 / 3;
    CursorScreen c;
    c.title = panel(a.x, a.width, a.y + a.height + s.charHeight * 3, s.charHeight, TITLE);
    c.xRow = panel(a.x, rowWidth, rowY, rowHeight, xRow.caption);
    c.yRow = panel(a.x + a.width * 4 / 7, rowWidth, rowY, rowHeight, yRow.caption);
    c.xValue = panel(c.xRow.x + c.xRow.width * 3 / 5, c.xRow.width / 5, rowY, rowHeight, "");
    c.yValue = panel(c.yRow.x + c.yRow.width * 3 / 5, c.yRow.width / 5, rowY, rowHeight, "");
    c.xFormat = xRow.format;
    c.yFormat = yRow.format;
    return c;
}

ui::SavedArea saveUnder(const ui::Panel& p) {
    return ui::saveArea(p.x, p.y, static_cast<int16_t>(p.x + p.width), static_cast<int16_t>(p.y + p.height));
}

// Formats the value into the readout and shows it centred in its panel.
void showReadout(ui::Panel panel, ReadoutText& text, const char* format, float value) {
    std::array<char, 64> formatted{};
    const int n = std::snprintf(formatted.data(), formatted.size(), format, static_cast<double>(value));
    if (n >= 0 && static_cast<std::size_t>(n) <= READOUT_LENGTH) {
        std::memcpy(text.data(), formatted.data(), static_cast<std::size_t>(n) + 1);
    } else {
        text.fill(DOES_NOT_FIT);
        text.back() = '\0';
    }
    panel.caption = text.data();
    ui::drawPanel(panel);
}

bool isKey(int16_t key, uint16_t code) { return key == static_cast<int16_t>(code); }

// The steps of the arrows, Ctrl+arrows, HOME and END, in pixels; F2 moves by the plot's values.
struct CursorStep {
    uint16_t key;
    int16_t dx;
    int16_t dy;
};
constexpr std::array<CursorStep, 8> STEPS = {{
    {bios::KEY_LEFT, -1, 0},
    {bios::KEY_RIGHT, 1, 0},
    {bios::KEY_CTRL_LEFT, -10, 0},
    {bios::KEY_CTRL_RIGHT, 10, 0},
    {bios::KEY_UP, 0, -1},
    {bios::KEY_DOWN, 0, 1},
    {bios::KEY_HOME, 0, -10},
    {bios::KEY_END, 0, 10},
}};

const CursorStep* stepOf(int16_t key) {
    for (const CursorStep& s : STEPS)
        if (isKey(key, s.key)) return &s;
    return nullptr;
}

}  // namespace

void drawCursorCross(int16_t x, int16_t y, int16_t halfLength, int16_t colour) {
    bgi::setcolor(colour);
    bgi::line(x - halfLength, y, x + halfLength, y);
    bgi::line(x, y - halfLength, x, y - 1);
    bgi::line(x, y + halfLength, x, y + 1);
}

int16_t measureWithCursor(ui::Panel area, float xmin, float xmax, float ymin, float ymax, PlotKind kind) {
    const CursorScreen c = cursorScreen(area, kind);
    const int16_t colour = ui::colourOf(bgi::BROWN);
    // 16-bit like every screen position, and confined neither to the area nor to the screen.
    auto cx = static_cast<int16_t>(area.x + area.width / 2);
    auto cy = static_cast<int16_t>(area.y + area.height / 2);

    ui::SavedArea underXRow = saveUnder(c.xRow);
    ui::SavedArea underYRow = saveUnder(c.yRow);
    ui::SavedArea underTitle = saveUnder(c.title);
    ui::SavedArea underHint = saveUnder(ui::hintLine);

    ReadoutText xText{};
    ReadoutText yText{};
    ui::drawPanel(c.title);
    ui::drawPanel(c.xRow);
    showReadout(c.xValue, xText, c.xFormat, fromScreenX(area, xmin, xmax, cx));
    ui::drawPanel(c.yRow);
    showReadout(c.yValue, yText, c.yFormat, fromScreenY(area, ymin, ymax, cy));

    ui::showHint(HINT);

    bgi::setwritemode(bgi::XOR_PUT);
    drawCursorCross(cx, cy, CURSOR_HALF_LENGTH, colour);

    int16_t key = 0;
    do {
        key = static_cast<int16_t>(bios::bioskey(0));
        const CursorStep* step = stepOf(key);
        const bool halving = isKey(key, bios::KEY_F2);
        // F2 leaves its cross as a mark and ENTER leaves it on the plot.
        if (step != nullptr || isKey(key, bios::KEY_ESC)) drawCursorCross(cx, cy, CURSOR_HALF_LENGTH, colour);
        if (step == nullptr && !halving) continue;

        if (step != nullptr) {
            cx = static_cast<int16_t>(cx + step->dx);
            cy = static_cast<int16_t>(cy + step->dy);
        } else {
            cy = toScreenY(area, ymin, ymax, fromScreenY(area, ymin, ymax, cy) / 2.0f);
        }
        drawCursorCross(cx, cy, CURSOR_HALF_LENGTH, colour);
        // Panels are drawn in copy mode: XOR would also invert their outlines.
        bgi::setwritemode(bgi::COPY_PUT);
        if (step != nullptr && step->dx != 0)
            showReadout(c.xValue, xText, c.xFormat, fromScreenX(area, xmin, xmax, cx));
        else
            showReadout(c.yValue, yText, c.yFormat, fromScreenY(area, ymin, ymax, cy));
        bgi::setwritemode(bgi::XOR_PUT);
    } while (!isKey(key, bios::KEY_ESC) && !isKey(key, bios::KEY_ENTER));

    bgi::setwritemode(bgi::COPY_PUT);
    ui::restoreArea(c.xRow.x, c.xRow.y, underXRow);
    ui::restoreArea(c.yRow.x, c.yRow.y, underYRow);
    ui::restoreArea(c.title.x, c.title.y, underTitle);
    ui::restoreArea(ui::hintLine.x, ui::hintLine.y, underHint);
    ui::flushKeys();
    return key;
}

}  // namespace plot
