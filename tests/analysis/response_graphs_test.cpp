// The frequency-response graphs: ranges, curves and labels, the chain dialogs, the view switches.
#include "analysis/response_graphs.h"

#include <string>
#include <vector>

#include "analysis_fixture.h"
#include "plot/mapping.h"
#include "plot/plot_range.h"

namespace {

using enum analysis::AnalysisView;
using bios::KEY_DEL;
using bios::KEY_ENTER;
using bios::KEY_ESC;
using bios::KEY_INS;
using bios::KEY_LEFT;
using bios::KEY_RIGHT;
using bios::KEY_SPACE;
using bios::KEY_TAB;

class ResponseGraphsTest : public analysis_test::AnalysisTest {
protected:
    // The plotting area on the fixture's VGA screen (639 x 479, a cell of 12 x 10): the frame
    // stands at x 12, y 59 and is 615 x 359; the area starts five and a half cells in and two
    // cells down, and is seven cells narrower and four cells lower.
    static ui::Panel graphArea() { return {78, 531, 79, 319}; }
    // Pixels of the colour role strictly inside the plotting area.
    static int pixelsInArea(int role) {
        const ui::Panel a = graphArea();
        int n = 0;
        for (int y = a.y + 1; y < a.y + a.height; ++y)
            for (int x = a.x + 1; x < a.x + a.width; ++x)
                if (headless::pixel(x, y) == ui::colourOf(role)) ++n;
        return n;
    }
    static int16_t screenX(float f) {
        const plot::PlotRange& r = plot::plotRange;
        return plot::toScreenX(graphArea(), r.xmin, r.xmax, f);
    }
    static int16_t screenY(float v) {
        const plot::PlotRange& r = plot::plotRange;
        return plot::toScreenY(graphArea(), r.ymin, r.ymax, v);
    }
    // Chain labels drawn: the text and its colour, in order.
    // They are centred one cell in from the frame's right edge (12 + 615 - 12).
    static std::vector<std::pair<std::string, int>> labelsDrawn() {
        const int labelX = 615;
        std::vector<std::pair<std::string, int>> labels;
        for (const auto& e : headless::textLog())
            if (e.x == labelX) labels.emplace_back(e.text, e.colour);
        return labels;
    }
};

TEST_F(ResponseGraphsTest, RangesWidenFrequencyStartAmplitudeAtZeroAndPutPhaseOnNinetyDegrees) {
    struct Case {
        const char* name;
        analysis::AnalysisView view;
        std::vector<analysis_test::Row> rows;
        plot::PlotRange expected;
    };
    const std::vector<Case> cases = {
        {"phase -30..40", PHASE_VIEW, {{1, 200, 1, -30}, {1, 300, 1, 40}}, {196, 306, -90, 90}},
        {"phase 10..100", PHASE_VIEW, {{1, 200, 1, 10}, {1, 300, 1, 100}}, {196, 306, 0, 180}},
        {"amplitude 0.2..1.5", AMPLITUDE_VIEW, {{1, 200, 0.2f, 0}, {1, 300, 1.5f, 0}}, {196, 306, 0, 1.5f}},
        {"frequency 100..400", AMPLITUDE_VIEW, {{1, 400, 0.5f, 0}, {1, 100, 1.0f, 0}}, {98, 408, 0, 1.0f}},
        {"other chains ignored", AMPLITUDE_VIEW, {{1, 100, 0.5f, 0}, {2, 900, 9.0f, 0}}, {98, 102, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        record(c.rows);
        const analysis::ShownChainList list(results::resultsTable.lastChainNumber);
        analysis::addShownChain(1);
        analysis::drawResponseGraphs(c.view);
        EXPECT_FLOAT_EQ(plot::plotRange.xmin, c.expected.xmin);
        EXPECT_FLOAT_EQ(plot::plotRange.xmax, c.expected.xmax);
        EXPECT_FLOAT_EQ(plot::plotRange.ymin, c.expected.ymin);
        EXPECT_FLOAT_EQ(plot::plotRange.ymax, c.expected.ymax);
    }
}

// A list made while another is held owns its own block and gives the other one back unchanged.
TEST_F(ResponseGraphsTest, AListMadeWhileAnotherIsHeldGivesTheOtherBack) {
    record({{1, 200, 0.5f, 0}, {2, 300, 0.6f, 0}});
    const analysis::ShownChainList outer(2);
    analysis::addShownChain(1);
    const int16_t* outerBlock = analysis::shownChains;
    {
        const analysis::ShownChainList inner(2);
        EXPECT_NE(analysis::shownChains, outerBlock);
        EXPECT_EQ(analysis::shownChainCount, 0);
        analysis::addShownChain(2);
        EXPECT_FALSE(analysis::isChainShown(1));
    }
    EXPECT_EQ(analysis::shownChains, outerBlock);
    EXPECT_EQ(analysis::shownChainCapacity, 2);
    EXPECT_TRUE(analysis::isChainShown(1));
    EXPECT_FALSE(analysis::isChainShown(2));
}

TEST_F(ResponseGraphsTest, WithNoChainShownTheAxesKeepTheLastPlotRange) {
    record({{1, 200, 1, 10}});
    plot::plotRange = {1.0f, 5.0f, -2.0f, 3.0f};
    const analysis::ShownChainList list(1);
    EXPECT_EQ(analysis::drawResponseGraphs(PHASE_VIEW), 0);
    EXPECT_FLOAT_EQ(plot::plotRange.xmin, 1.0f);
    EXPECT_FLOAT_EQ(plot::plotRange.ymax, 3.0f);
    EXPECT_EQ(pixelsInArea(bgi::GREEN), 0);
    EXPECT_EQ(timesDrawn("Номеpа цепочек указаны спpава"), 1u);
}

TEST_F(ResponseGraphsTest, OneRecordIsOneMarkerWithoutALine) {
    record({{1, 200, 1, 45}});
    const analysis::ShownChainList list(1);
    analysis::addShownChain(1);
    analysis::drawResponseGraphs(PHASE_VIEW);
    EXPECT_EQ(pixelsInArea(bgi::GREEN), 7 * 7);
    EXPECT_EQ(headless::pixel(screenX(200), screenY(45)), ui::colourOf(bgi::GREEN));
}

TEST_F(ResponseGraphsTest, TwoRecordsAtOneFrequencyAreAVerticalSegment) {
    record({{1, 200, 1, 20}, {1, 200, 1, 70}});
    const analysis::ShownChainList list(1);
    analysis::addShownChain(1);
    analysis::drawResponseGraphs(PHASE_VIEW);
    const int16_t x = screenX(200);
    for (int y = screenY(70); y <= screenY(20); ++y) EXPECT_EQ(headless::pixel(x, y), ui::colourOf(bgi::GREEN)) << y;
    EXPECT_EQ(headless::pixel(x + 4, (screenY(70) + screenY(20)) / 2), ui::colourOf(bgi::DARKGRAY));
}

TEST_F(ResponseGraphsTest, TheEighthChainTakesTheFirstColourAgain) {
    for (int16_t chain = 1; chain <= 8; ++chain) record({{chain, 100.0f + 10.0f * chain, 0.5f, 0}});
    const analysis::ShownChainList list(results::resultsTable.lastChainNumber);
    for (int16_t chain = 1; chain <= 8; ++chain) analysis::addShownChain(chain);
    headless::clearLogs();
    analysis::drawResponseGraphs(AMPLITUDE_VIEW);
    using bgi::GREEN, bgi::YELLOW, bgi::CYAN, bgi::LIGHTBLUE, bgi::LIGHTRED, bgi::LIGHTMAGENTA, bgi::LIGHTCYAN;
    const std::vector<int> roles = {GREEN, YELLOW, CYAN, LIGHTBLUE, LIGHTRED, LIGHTMAGENTA, LIGHTCYAN, GREEN};
    std::vector<std::pair<std::string, int>> expected;
    for (int k = 0; k < 8; ++k) expected.emplace_back(std::to_string(k + 1), ui::colourOf(roles[k]));
    EXPECT_EQ(labelsDrawn(), expected);
    // Each label one line lower.
    const auto first = headless::findText("1");
    const auto eighth = headless::findText("8");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(eighth.empty());
    EXPECT_EQ(eighth.back().y - first.back().y, 7 * ui::screen.charHeight);
}

// An edited file could carry a chain number of four digits: its label shows the first three.
TEST_F(ResponseGraphsTest, AChainLabelShowsThreeDigitsAtMost) {
    record({{1234, 200, 0.5f, 0}});
    const analysis::ShownChainList list(results::resultsTable.lastChainNumber);
    analysis::addShownChain(1234);
    headless::clearLogs();
    analysis::drawResponseGraphs(AMPLITUDE_VIEW);
    EXPECT_EQ(labelsDrawn(), (std::vector<std::pair<std::string, int>>{{"123", ui::colourOf(bgi::GREEN)}}));
}

TEST_F(ResponseGraphsTest, TheAddDialogNamesTheChainCountAndRefusesUnknownAndShownChains) {
    record({{1, 200, 0.5f, 0}, {5, 300, 0.6f, 0}});
    const analysis::ShownChainList list(results::resultsTable.lastChainNumber);
    // 3 has no records, 0 is below 1, 1 is taken; then 1 again is already there; ESC.
    typeNumber("3");
    headless::pushKey(KEY_SPACE);
    typeNumber("0");
    headless::pushKey(KEY_SPACE);
    typeNumber("1");
    EXPECT_EQ(analysis::runChainCurveDialog(0, AMPLITUDE_VIEW, false), 1);
    EXPECT_EQ(timesDrawn("для любой из  5 цепочек."), 1u);
    EXPECT_EQ(timesDrawn("Нет такого номера !!!"), 2u);
    typeNumber("");
    headless::pushKeys({KEY_SPACE, KEY_ESC});
    EXPECT_EQ(analysis::runChainCurveDialog(1, AMPLITUDE_VIEW, false), -1);
    EXPECT_EQ(timesDrawn("Такой номер уже есть !!!"), 1u);
    EXPECT_EQ(analysis::shownChainCount, 1);

    // Erasing: 5 is not shown, 1 is.
    headless::clearLogs();
    typeNumber("5");
    headless::pushKey(KEY_SPACE);
    typeNumber("1");
    EXPECT_EQ(analysis::runChainCurveDialog(1, AMPLITUDE_VIEW, true), 1);
    EXPECT_EQ(timesDrawn("Нет такого номера !!!"), 1u);
    EXPECT_EQ(analysis::shownChainCount, 0);
}

TEST_F(ResponseGraphsTest, SwitchingTheCharacteristicKeepsTheChainsAndTheTableEmptiesThem) {
    record({{1, 200, 0.5f, 10}, {1, 300, 0.7f, 40}, {2, 250, 0.6f, 20}});
    // TAB: add chain 1; RIGHT: the phase characteristic of the same chain; TAB to the table and
    // back: an empty list, the add dialog left with ESC; LEFT draws no curve; ESC leaves. Only
    // the first two graphs have a chain label.
    headless::pushKey(KEY_TAB);
    typeNumber("1");
    headless::pushKeys({KEY_RIGHT, KEY_TAB, KEY_TAB, KEY_ESC, KEY_LEFT, KEY_ESC});
    EXPECT_EQ(analysis::runAnalysis(), ui::HandlerResult::DONE);
    EXPECT_EQ(labelsDrawn().size(), 2u);
    // Headings with their shadows: amplitude, phase, and phase again after LEFT from the
    // amplitude view that TAB opens.
    EXPECT_EQ(timesDrawn("Ампл.-частот. характер."), 2u);
    EXPECT_EQ(timesDrawn("Фазо-частот. характер."), 2u * 2);
    EXPECT_EQ(timesDrawn(" Режим просмотра графиков.       F1 - помощь, ESC - выход."), 2u);
    EXPECT_EQ(analysis::lastTypedChain, -1);
}

TEST_F(ResponseGraphsTest, EnterRunsTheCursorOverTheGraph) {
    record({{1, 200, 0.5f, 10}, {1, 300, 0.7f, 40}});
    headless::pushKey(KEY_TAB);
    typeNumber("1");
    headless::pushKeys({KEY_ENTER, KEY_ESC, KEY_ESC});
    EXPECT_EQ(analysis::runAnalysis(), ui::HandlerResult::DONE);
    EXPECT_GE(timesDrawn("Относит.ампл.:          "), 1u);
}

// Records whose chain numbers are all below 1 leave lastChainNumber 0: the list still has room.
TEST_F(ResponseGraphsTest, RecordsWithoutAChainStillOpenTheGraphs) {
    record({{0, 200, 0.5f, 10}});
    ASSERT_EQ(results::resultsTable.lastChainNumber, 0);
    headless::pushKey(KEY_TAB);
    typeNumber("0");
    headless::pushKeys({KEY_SPACE, KEY_ESC, KEY_INS, KEY_ESC, KEY_DEL, KEY_ESC, KEY_ESC});
    EXPECT_EQ(analysis::runAnalysis(), ui::HandlerResult::DONE);
    EXPECT_EQ(timesDrawn("Нет такого номера !!!"), 1u);
}

}  // namespace
