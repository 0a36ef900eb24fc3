// The crosshair cursor: readouts, the eleven keys, the XOR cross and the screen it leaves behind.
#include "plot/cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plot_fixture.h"
#include "ui/screen.h"

namespace {

using bios::KEY_CTRL_LEFT;
using bios::KEY_CTRL_RIGHT;
using bios::KEY_DOWN;
using bios::KEY_END;
using bios::KEY_ENTER;
using bios::KEY_ESC;
using bios::KEY_F2;
using bios::KEY_HOME;
using bios::KEY_LEFT;
using bios::KEY_RIGHT;
using bios::KEY_UP;

constexpr uint16_t KEY_A = 0x1E61;
constexpr int CROSS_COLOUR = bgi::BROWN;
const std::string HINT = "(Ctrl+) СТРЕЛКИ, HOME, END - пеpемещение, <ESC> - выход";

// The signal area of the processing screen on VGA with 8x8 letters: x 52, width 567, y 75,
// height 327. The cursor starts at (335, 238); the readout strip spans rows 62..72 with the
// value texts centred at (221, 67) and (545, 67); the title line lies at rows 426..434.
constexpr int START_X = 335;
constexpr int START_Y = 238;
constexpr int X_VALUE_CENTRE = 221;
constexpr int Y_VALUE_CENTRE = 545;
constexpr int STRIP_CENTRE_Y = 67;

class CursorTest : public plot_test::PlotScreen {
protected:
    const ui::Panel area{52, 567, 75, 327, bgi::WHITE, bgi::DARKGRAY, bgi::BLACK, ""};

    void SetUp() override {
        plot_test::PlotScreen::SetUp();
        ui::hintLine = ui::Panel{0, 639, 467, 12, bgi::LIGHTGRAY, bgi::LIGHTGRAY, bgi::BLUE, " "};
        // Stripes of every colour under the strip, the title and the HintLine, and the plot.
        for (int y = 0; y <= bgi::getmaxy(); ++y) {
            bgi::setcolor(y / 3 % 16);
            bgi::line(0, y, bgi::getmaxx(), y);
        }
        ui::drawPanel(area);
        before = screenPixels();
        headless::clearLogs();
    }

    // One unit of x per column and of y per row, so that readouts count pixels.
    int16_t run(std::initializer_list<uint16_t> keys, plot::PlotKind kind = plot::PlotKind::SIGNAL_PLOT,
                float xmin = 0.0f, float xmax = 567.0f, float ymin = 0.0f, float ymax = 327.0f) {
        headless::pushKeys(keys);
        return plot::measureWithCursor(area, xmin, xmax, ymin, ymax, kind);
    }

    static std::vector<int> screenPixels() {
        std::vector<int> p;
        for (int y = 0; y <= bgi::getmaxy(); ++y)
            for (int x = 0; x <= bgi::getmaxx(); ++x) p.push_back(headless::pixel(x, y));
        return p;
    }

    // Pixels that differ from the screen before the cursor ran.
    int changedPixels() const {
        const std::vector<int> now = screenPixels();
        int n = 0;
        for (std::size_t i = 0; i < now.size(); ++i) n += now[i] != before[i];
        return n;
    }

    // Erases crosses left on the screen, in XOR as the cursor drew them.
    static void eraseCross(int x, int y) {
        bgi::setwritemode(bgi::XOR_PUT);
        plot::drawCursorCross(static_cast<int16_t>(x), static_cast<int16_t>(y), plot::CURSOR_HALF_LENGTH, CROSS_COLOUR);
        bgi::setwritemode(bgi::COPY_PUT);
    }

    // The value texts drawn into one readout, in order.
    static std::vector<std::string> readouts(int centreX) {
        std::vector<std::string> texts;
        for (const headless::TextEntry& e : headless::textLog())
            if (e.x == centreX && e.y == STRIP_CENTRE_Y) texts.push_back(cp866::toUtf8(e.text));
        return texts;
    }

    std::vector<int> before;
};

using Texts = std::vector<std::string>;

TEST_F(CursorTest, EachPlotKindShowsItsTwoRowsTitleAndHintWithTheMiddleOfTheArea) {
    struct Case {
        const char* name;
        plot::PlotKind kind;
        Texts drawn;  // the whole text log, in order
    };
    const std::string title = "Опpеделение кооpдинат на гpафике экспеpиментальной зависимости";
    using plot::PlotKind;
    const Case cases[] = {
        {"signal",
         PlotKind::SIGNAL_PLOT,
         {title, "       Вpемя:           мсек", "283.00", "   Hапpяжение:          вольт", "164.00", HINT}},
        {"amplitude",
         PlotKind::AMPLITUDE_GRAPH,
         {title, "     Частота:           герц", "283", "Относит.ампл.:          ", "164.000", HINT}},
        {"phase",
         PlotKind::PHASE_GRAPH,
         {title, "     Частота:           герц", "283", " Разность фаз:          град.", "164.00", HINT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::clearLogs();
        EXPECT_EQ(run({KEY_ESC}, c.kind), static_cast<int16_t>(KEY_ESC));
        EXPECT_EQ(textsDrawn(), c.drawn);
        const auto& log = headless::textLog();
        ASSERT_EQ(log.size(), 6u);
        // Title centred under the plot; the rows in the strip, the y row from 4/7 of the width on.
        EXPECT_EQ(log[0].x, START_X);
        EXPECT_EQ(log[0].y, 430);
        EXPECT_EQ(log[1].x, 173);
        EXPECT_EQ(log[2].x, X_VALUE_CENTRE);
        EXPECT_EQ(log[3].x, 497);
        EXPECT_EQ(log[4].x, Y_VALUE_CENTRE);
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(log[i].y, STRIP_CENTRE_Y) << i;
        EXPECT_EQ(log[5].y, 473);
    }
}

TEST_F(CursorTest, EachKeyMovesTheCursorAndRedrawsOnlyItsOwnReadout) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        float xmax;
        Texts x;  // x readouts drawn, the first at the start
        Texts y;
    };
    const Case cases[] = {
        {"left", {KEY_LEFT}, 567.0f, {"283.00", "282.00"}, {"164.00"}},
        {"right", {KEY_RIGHT}, 567.0f, {"283.00", "284.00"}, {"164.00"}},
        {"ctrl left", {KEY_CTRL_LEFT}, 567.0f, {"283.00", "273.00"}, {"164.00"}},
        {"ctrl right", {KEY_CTRL_RIGHT}, 567.0f, {"283.00", "293.00"}, {"164.00"}},
        {"left, two units a column", {KEY_LEFT, KEY_CTRL_LEFT}, 1134.0f, {"566.00", "564.00", "544.00"}, {"164.00"}},
        {"up raises the value", {KEY_UP}, 567.0f, {"283.00"}, {"164.00", "165.00"}},
        {"down", {KEY_DOWN}, 567.0f, {"283.00"}, {"164.00", "163.00"}},
        {"home ten rows up", {KEY_HOME}, 567.0f, {"283.00"}, {"164.00", "174.00"}},
        {"end ten rows down", {KEY_END}, 567.0f, {"283.00"}, {"164.00", "154.00"}},
        {"a letter changes nothing", {KEY_A, 'q', KEY_F2 + 1}, 567.0f, {"283.00"}, {"164.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::clearLogs();
        for (uint16_t k : c.keys) headless::pushKey(k);
        EXPECT_EQ(run({KEY_ESC}, plot::PlotKind::SIGNAL_PLOT, 0.0f, c.xmax), static_cast<int16_t>(KEY_ESC));
        EXPECT_EQ(readouts(X_VALUE_CENTRE), c.x);
        EXPECT_EQ(readouts(Y_VALUE_CENTRE), c.y);
        EXPECT_EQ(changedPixels(), 0);
    }
}

TEST_F(CursorTest, TheEdgesOfTheAreaReadTheLimitsOfTheRange) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;  // each repeated as often as the count beside it
        std::vector<int> counts;
        const char* x;
        const char* y;
    };
    const Case cases[] = {
        {"lower left", {KEY_CTRL_LEFT, KEY_LEFT, KEY_END, KEY_DOWN}, {28, 3, 16, 4}, "0.00", "0.00"},
        {"upper right", {KEY_CTRL_RIGHT, KEY_RIGHT, KEY_HOME, KEY_UP}, {28, 4, 16, 3}, "567.00", "327.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::clearLogs();
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            for (int n = 0; n < c.counts[i]; ++n) headless::pushKey(c.keys[i]);
        run({KEY_ESC});
        EXPECT_EQ(readouts(X_VALUE_CENTRE).back(), c.x);
        EXPECT_EQ(readouts(Y_VALUE_CENTRE).back(), c.y);
        EXPECT_EQ(changedPixels(), 0);
    }
}

TEST_F(CursorTest, F2HalvesTheVoltageAndLeavesAMarkWhereTheCrossWas) {
    EXPECT_EQ(run({KEY_F2, KEY_ENTER}), static_cast<int16_t>(KEY_ENTER));
    EXPECT_EQ(readouts(X_VALUE_CENTRE), (Texts{"283.00"}));
    EXPECT_EQ(readouts(Y_VALUE_CENTRE), (Texts{"164.00", "82.00"}));
    // Row 402 − 82 holds 82; both crosses stay, drawn over the grey plot in XOR.
    const int xored = bgi::BROWN ^ bgi::DARKGRAY;
    EXPECT_EQ(headless::pixel(START_X + 20, START_Y), xored);
    EXPECT_EQ(headless::pixel(START_X, 320 + 20), xored);
    eraseCross(START_X, START_Y);
    eraseCross(START_X, 320);
    EXPECT_EQ(changedPixels(), 0);
}

TEST_F(CursorTest, F2OnANegativeVoltageMovesTowardZeroToTheRowOfTheHalf) {
    // From 0.5 down 100 rows to −99.5; the half −49.75 lies in row 289, which reads −50.50.
    for (int i = 0; i < 100; ++i) headless::pushKey(KEY_DOWN);
    EXPECT_EQ(run({KEY_F2, KEY_ESC}, plot::PlotKind::SIGNAL_PLOT, 0.0f, 567.0f, -163.5f, 163.5f),
              static_cast<int16_t>(KEY_ESC));
    const Texts y = readouts(Y_VALUE_CENTRE);
    ASSERT_EQ(y.size(), 102u);
    EXPECT_EQ(y.front(), "0.50");
    EXPECT_EQ(y[100], "-99.50");
    EXPECT_EQ(y.back(), "-50.50");
    // ESC erased the last cross only: the mark of F2 stays at row 338.
    eraseCross(START_X, START_Y + 100);
    EXPECT_EQ(changedPixels(), 0);
}

TEST_F(CursorTest, EnterLeavesTheCrossAtItsLastPlaceAndPutsBackEverythingElse) {
    EXPECT_EQ(run({KEY_RIGHT, KEY_UP, KEY_CTRL_RIGHT, KEY_ENTER}), static_cast<int16_t>(KEY_ENTER));
    EXPECT_EQ(headless::pixel(START_X + 11, START_Y - 1), bgi::BROWN ^ bgi::DARKGRAY);
    EXPECT_EQ(headless::pixel(START_X, START_Y), before[START_Y * 640 + START_X]);
    eraseCross(START_X + 11, START_Y - 1);
    EXPECT_EQ(changedPixels(), 0);
    EXPECT_EQ(cp866::toUtf8(ui::hintLine.caption), HINT);
}

TEST_F(CursorTest, EscErasesTheCrossAndLeavesTheScreenAsItWasWithTheHintCaptionSet) {
    EXPECT_EQ(run({KEY_DOWN, KEY_LEFT, KEY_HOME, KEY_CTRL_LEFT, KEY_END, KEY_ESC}), static_cast<int16_t>(KEY_ESC));
    EXPECT_EQ(changedPixels(), 0);
    EXPECT_EQ(cp866::toUtf8(ui::hintLine.caption), HINT);
    // The write mode is back to copy: a line drawn twice stays.
    bgi::setcolor(bgi::WHITE);
    bgi::line(0, 0, 10, 0);
    bgi::line(0, 0, 10, 0);
    EXPECT_EQ(headless::pixel(5, 0), bgi::WHITE);
}

TEST_F(CursorTest, OffTheScreenTheReadoutsExtendLinearlyAndTheCrossIsClipped) {
    for (int i = 0; i < 34; ++i) headless::pushKey(KEY_CTRL_LEFT);
    EXPECT_EQ(run({KEY_ENTER}), static_cast<int16_t>(KEY_ENTER));
    // Column 335 − 340 = −5 lies 57 columns left of the area; only columns 0..15 of the
    // horizontal arm are on the screen.
    EXPECT_EQ(readouts(X_VALUE_CENTRE).back(), "-57.00");
    EXPECT_EQ(changedPixels(), 16);
    EXPECT_EQ(headless::pixel(15, START_Y), before[START_Y * 640 + 15] ^ CROSS_COLOUR);
    eraseCross(-5, START_Y);
    EXPECT_EQ(changedPixels(), 0);
}

TEST_F(CursorTest, DrawingTheCrossTwiceInXorRestoresEveryPixel) {
    bgi::setwritemode(bgi::XOR_PUT);
    plot::drawCursorCross(100, 100, 20, CROSS_COLOUR);
    // 41 columns of the arm and 2 × 20 rows: the centre once.
    EXPECT_EQ(changedPixels(), 81);
    EXPECT_EQ(headless::pixel(100, 100), before[100 * 640 + 100] ^ CROSS_COLOUR);
    EXPECT_EQ(headless::pixel(100, 80), before[80 * 640 + 100] ^ CROSS_COLOUR);
    EXPECT_EQ(headless::pixel(100, 79), before[79 * 640 + 100]);
    plot::drawCursorCross(100, 100, 20, CROSS_COLOUR);
    EXPECT_EQ(changedPixels(), 0);
}

TEST_F(CursorTest, AReadoutLongerThanSevenCharactersShowsTheOverflowSign) {
    struct Case {
        plot::PlotKind kind;
        float xmin;
        float xmax;
        const char* shown;
    };
    // clang-format off
    const Case cases[] = {
        {plot::PlotKind::SIGNAL_PLOT, 0.0f, 5670.0f, "2830.00"},  // exactly seven
        {plot::PlotKind::SIGNAL_PLOT, 0.0f, 56700.0f, "*******"},
        {plot::PlotKind::SIGNAL_PLOT, -567.0f, 0.0f, "-284.00"},
        {plot::PlotKind::SIGNAL_PLOT, -5670.0f, 0.0f, "*******"},
        {plot::PlotKind::AMPLITUDE_GRAPH, 0.0f, 5670000.0f, "2830000"},
        {plot::PlotKind::AMPLITUDE_GRAPH, 0.0f, 56700000.0f, "*******"},
        {plot::PlotKind::PHASE_GRAPH, 0.0f, 3.0e38f, "*******"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        headless::clearLogs();
        run({KEY_ESC}, c.kind, c.xmin, c.xmax);
        EXPECT_EQ(readouts(X_VALUE_CENTRE), (Texts{c.shown}));
    }
}

}  // namespace
