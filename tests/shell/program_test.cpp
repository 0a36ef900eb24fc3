// The whole program on the headless backend: start-up, opening screens, main menu, exit, errors.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "backends/headless/harness.h"
#include "experiment/signals.h"
#include "link/operating_mode.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "results/results_table.h"
#include "shell/main_menu.h"
#include "shell/program.h"
#include "shell_fixture.h"
#include "experiment/kept_experiment.h"
#include "ui/screen.h"

namespace {

using shell_test::Outcome;
using shell_test::runScenario;
using shell_test::Script;

// Cell (1, r) of the main menu from its layout formula.
struct CellGeometry {
    // menuCell() fills these by position, so the order x, width, y, height must stay as it is. y
    // and height describe the first row.
    int x, width, y, height;
};
// Reads ui::screen at the moment of the call, so it gives useful numbers only after the program
// has set up its graphics. Divisions drop the remainder: on a VGA screen with width 639 and height
// 479 the cell has x 239, width 159 and y 191. Row r starts (r - 1) heights further down.
CellGeometry menuCell() {
    const ui::ScreenMetrics& s = ui::screen;
    return {s.width * 3 / 8, s.width / 4, s.height * 2 / 5, s.charHeight * 3 / 2};
}
// A pixel inside cell r, clear of its caption.
int cellFill(int row) {
    // The point lies two pixels in from the cell's left and top edges, while the caption is
    // centred, so the pixel shows the fill colour and no letter.
    const CellGeometry c = menuCell();
    return headless::pixel(c.x + 2, c.y + (row - 1) * c.height + 2);
}
// Returns the one row filled with LIGHTBLUE, 0 if there is none and -1 if there are several; once
// -1, it stays -1 because found is no longer 0. It needs a colour scheme that keeps LIGHTBLUE and
// LIGHTGRAY apart: the CGA scheme listed further down gives 3 for both.
int highlightedRow() {
    int found = 0;
    for (int row = 1; row <= 4; ++row)
        if (cellFill(row) == ui::colourOf(bgi::LIGHTBLUE)) found = found == 0 ? row : -1;
    return found;
}

class Program : public shell_test::ShellTest {};

// The parameter is the adapter number handed to install(), which has to come before the scenario
// starts the graphics.
class MainMenuOnAdapter : public shell_test::ShellTest, public ::testing::WithParamInterface<int> {};

TEST_P(MainMenuOnAdapter, OpeningScreensLeadToTheFramedMenu) {
    install(GetParam());
    Script script;
    script.opening();
    const Outcome outcome = runScenario();
    // A scenario that has not returned was still waiting for a key when the script ran out, here
    // in the main menu. A return would mean that the program had ended early.
    ASSERT_FALSE(outcome.returned);

    // The three opening screens ran in order.
    ASSERT_FALSE(headless::findText("WELCOME !").empty());
    ASSERT_FALSE(headless::findText("Тарнский").empty());
    ASSERT_FALSE(headless::findText("Физический факультет ТАРН").empty());

    const ui::ScreenMetrics& s = ui::screen;
    EXPECT_EQ(s.textFont, bgi::DEFAULT_FONT);
    EXPECT_EQ(s.textSize, 1);
    const auto heading = headless::findText("явления pезонанса");
    // The heading is drawn twice, first the dark shadow and then the light face over it, so the
    // order of the two log entries matters as well as their colours.
    ASSERT_EQ(heading.size(), 2u);
    EXPECT_EQ(heading[0].x, s.width / 2);
    EXPECT_EQ(heading[0].y, s.charHeight * 5);
    EXPECT_EQ(heading[0].size, 3);
    EXPECT_EQ(heading[0].colour, ui::colourOf(bgi::DARKGRAY));
    EXPECT_EQ(heading[1].colour, ui::colourOf(bgi::LIGHTGRAY));
    EXPECT_EQ(headless::findText("Изучение ").at(0).y, s.charHeight * 2);
    EXPECT_EQ(headless::findText("в цепях пеpеменного тока").at(0).y, s.charHeight * 8);

    // Captions centred in their cells, the first one highlighted.
    const CellGeometry c = menuCell();
    const std::array<const char*, 4> captions = {"Экспеpимент", "Обpаботка", "Анализ", "Выход"};
    for (int row = 1; row <= 4; ++row) {
        // The log also keeps earlier drawings of a caption, so back() is taken as the one now on
        // the screen.
        const auto drawn = headless::findText(captions[row - 1]);
        ASSERT_FALSE(drawn.empty()) << captions[row - 1];
        EXPECT_EQ(drawn.back().x, c.x + c.width / 2);
        EXPECT_EQ(drawn.back().y, c.y + (row - 1) * c.height + c.height / 2);
        EXPECT_EQ(drawn.back().colour, ui::colourOf(bgi::BLACK));
    }
    EXPECT_EQ(cellFill(1), ui::colourOf(bgi::LIGHTBLUE));
    EXPECT_EQ(cellFill(2), ui::colourOf(bgi::LIGHTGRAY));
    EXPECT_EQ(cellFill(4), ui::colourOf(bgi::LIGHTGRAY));

    // The bevel around all four cells, inside out.
    const int bottom = c.y + 4 * c.height;
    const int right = c.x + c.width;
    // Index 0 is the line next to the cells and index 3 the outermost; each is one pixel wide. On
    // the left, ring i therefore lies at c.x - 1 - i, that is from c.x - 1 to c.x - 4.
    const std::array<int, 4> rings = {bgi::DARKGRAY, bgi::LIGHTGRAY, bgi::DARKGRAY, bgi::WHITE};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(headless::pixel(c.x - i - 1, c.y + 5), ui::colourOf(rings[i])) << "left ring " << i;
        EXPECT_EQ(headless::pixel(right + i + 1, bottom - 5), ui::colourOf(rings[i])) << "right ring " << i;
        EXPECT_EQ(headless::pixel(c.x + 5, bottom + i + 1), ui::colourOf(rings[i])) << "bottom ring " << i;
    }
    // The fifth pixel out is background again, which shows that the bevel is exactly four lines
    // wide.
    EXPECT_EQ(headless::pixel(c.x - 5, c.y + 5), 0);

    // The help text of the first entry in the hint line along the bottom edge.
    const auto help = headless::findText("Экспеpимент для изучения явления резонанса.   <ESC> - выход");
    ASSERT_FALSE(help.empty());
    // The hint line is one and a half characters high and its text is centred in it. With a
    // charHeight of 8 it would be 12 high, and the text would sit 6 above s.height.
    EXPECT_EQ(help.back().y, s.height - s.charHeight * 3 / 2 + s.charHeight * 3 / 2 / 2);
    EXPECT_EQ(help.back().colour, ui::colourOf(bgi::BLUE));
    EXPECT_EQ(headless::pixel(2, s.height - 2), ui::colourOf(bgi::LIGHTGRAY));
}

INSTANTIATE_TEST_SUITE_P(Adapters, MainMenuOnAdapter, ::testing::Values(bgi::VGA, bgi::EGA, bgi::CGA),
                         [](const auto& info) {
                             return info.param == bgi::VGA   ? std::string("VGA")
                                    : info.param == bgi::EGA ? std::string("EGA")
                                                             : std::string("CGA");
                         });

// Four DOWN keys go through 2, 3 and 4 back to 1, and UP from row 1 goes to 4. LEFT and RIGHT must
// leave the row alone, because the menu has a single column. Each case checks both the pixels and
// the menu's own currentRow, so that the drawing and the state cannot drift apart unnoticed.
TEST_F(Program, ArrowsMoveTheHighlightWithWrapAround) {
    struct Case {
        std::initializer_list<uint16_t> keys;
        int row;
    };
    const std::array<Case, 5> cases = {{
        {{bios::KEY_UP}, 4},
        {{bios::KEY_DOWN}, 2},
        {{bios::KEY_UP, bios::KEY_DOWN}, 1},
        {{bios::KEY_DOWN, bios::KEY_DOWN, bios::KEY_DOWN, bios::KEY_DOWN}, 1},
        {{bios::KEY_LEFT, bios::KEY_RIGHT, bios::KEY_DOWN, bios::KEY_RIGHT}, 2},
    }};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        install();
        Script script;
        script.opening();
        script.keys(cases[i].keys);
        ASSERT_FALSE(runScenario().returned) << "case " << i;
        EXPECT_EQ(highlightedRow(), cases[i].row) << "case " << i;
        EXPECT_EQ(shell::mainMenu.currentRow, cases[i].row) << "case " << i;
    }
}

TEST_F(Program, ProcessingAndAnalysisWithoutDataKeepTheMenu) {
    Script script;
    script.opening();
    // Processing and Analysis without data only show their notice until a key.
    script.keys({bios::KEY_DOWN, bios::KEY_ENTER, bios::KEY_SPACE, bios::KEY_DOWN, bios::KEY_ENTER});
    // The script stops with the Analysis notice still waiting for its key, so the highlight is on
    // row 3.
    ASSERT_FALSE(runScenario().returned);
    EXPECT_EQ(highlightedRow(), 3);
    EXPECT_TRUE(headless::findText("ЧТО ДЕЛАТЬ:").empty());
    // Each drawing of the main screen logs this text twice, so two entries mean that neither
    // notice caused a redraw.
    EXPECT_EQ(headless::findText("Изучение ").size(), 2u);
}

// Kept outside the test because the handlers are lambdas without captures. It is set to 0 before
// each case.
int handlerCalls = 0;

TEST_F(Program, HandlerResultsDecideBetweenFullRedrawAndHelpLineOnly) {
    struct Case {
        ui::MenuHandler handler;
        // Expected entries of the heading text over the whole case, two for each main screen: DONE
        // makes the menu draw itself a second time, which gives 4, and NOTHING_DONE leaves the
        // first drawing standing, which gives 2.
        std::size_t headingsDrawn;
    };
    const std::array<Case, 2> cases = {{
        {[] {
             ++handlerCalls;
             return ui::HandlerResult::DONE;
         },
         2 * 2},
        {[] {
             ++handlerCalls;
             return ui::HandlerResult::NOTHING_DONE;
         },
         2},
    }};
    for (const Case& c : cases) {
        install();
        handlerCalls = 0;
        // The seam at which the screens of the first three entries plug in.
        shell::mainMenu.items[0].handler = c.handler;
        Script script;
        script.opening();
        script.keys({bios::KEY_ENTER});
        ASSERT_FALSE(runScenario().returned);
        EXPECT_EQ(handlerCalls, 1);
        EXPECT_EQ(headless::findText("Изучение ").size(), c.headingsDrawn);
        EXPECT_EQ(highlightedRow(), 1);
    }
}

TEST_F(Program, ExitEntryAndEscOpenTheExitDialogWhoseEscLeadsToTheEnd) {
    // The memory starts with two experiments so that the zero counts at the end show a real
    // clearing.
    tests::keepExperiment(2);
    Script script;
    script.opening();
    // Exit entry, ENTER stays; ESC in the menu, ESC leaves; ESC on the title ends the program.
    script.keys({bios::KEY_UP, bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ESC, bios::KEY_ESC});
    script.title(bios::KEY_ESC);
    const Outcome outcome = runScenario();
    ASSERT_TRUE(outcome.returned);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(headless::findText("ЧТО ДЕЛАТЬ:").size(), 2u);
    // The main screen was drawn again after ENTER in the dialog.
    EXPECT_EQ(headless::findText("Изучение ").size(), 4u);
    // Two title screens, and the greeting only once.
    EXPECT_EQ(headless::findText("ИЗУЧЕHИЕ ЯВЛЕНИЯ РЕЗОНАНСА").size(), 4u);
    EXPECT_EQ(headless::findText("WELCOME !").size(), 2u);
    // The main menu works in DEFAULT_FONT at size 1. On the way out the text style must be back at
    // the values that the graphics set-up gives for VGA.
    EXPECT_EQ(ui::screen.textFont, bgi::SMALL_FONT);
    EXPECT_EQ(ui::screen.textSize, 6);
    // Leaving the menu is not what clears the memory: when the last title is answered with ENTER
    // instead of ESC, the next test still finds both experiments.
    EXPECT_EQ(experiment::signalSet.experimentCount, 0);
    EXPECT_EQ(experiment::signalSet.freshData, 0);
}

TEST_F(Program, EscOnTheFirstTitleStillOpensTheMainMenu) {
    Script script;
    script.opening(bios::KEY_ESC);
    ASSERT_FALSE(runScenario().returned);
    EXPECT_EQ(highlightedRow(), 1);
}

// The DOWN key before leaving matters: the menu is left from row 2, so finding row 1 highlighted
// afterwards proves that the position was reset and not merely never moved.
TEST_F(Program, AnyKeyButEscOnTheLastTitleRunsTheOpeningAgainWithTheMemoryKept) {
    tests::keepExperiment(2);
    Script script;
    script.opening();
    // Leave from row 2; ENTER on the title screen that follows.
    script.keys({bios::KEY_DOWN, bios::KEY_ESC, bios::KEY_ESC});
    script.title(bios::KEY_ENTER);
    script.opening();
    const Outcome outcome = runScenario();
    ASSERT_FALSE(outcome.returned);
    EXPECT_EQ(headless::findText("WELCOME !").size(), 4u);
    // Three title screens with two entries each: the first opening, the one after leaving the
    // menu, and the second opening.
    EXPECT_EQ(headless::findText("ИЗУЧЕHИЕ ЯВЛЕНИЯ РЕЗОНАНСА").size(), 6u);
    // The menu starts on row 1 again, and the experiment memory is intact.
    EXPECT_EQ(highlightedRow(), 1);
    EXPECT_EQ(experiment::signalSet.experimentCount, 2);
    EXPECT_EQ(experiment::signalSet.freshData, 1);
}

TEST_F(Program, DelInTheExitDialogClearsTheMemoryAndStays) {
    tests::keepExperiment(2);
    Script script;
    script.opening();
    script.keys({bios::KEY_ESC, bios::KEY_DEL});
    ASSERT_FALSE(runScenario().returned);
    EXPECT_EQ(experiment::signalSet.experimentCount, 0);
    EXPECT_EQ(experiment::signalSet.freshData, 0);
    // Two main screens: the menu is drawn again once DEL has closed the dialog.
    EXPECT_EQ(headless::findText("Изучение ").size(), 4u);
}

TEST_F(Program, UnsupportedAdapterPrintsTheGraphicsErrorAndEndsWithOne) {
    for (int adapter : {5, bgi::grNotDetected}) {
        install(adapter);
        // The one key answers the halt prompt. That no key is left at the end shows that the
        // program waited for it before returning.
        headless::pushKeys({bios::KEY_SPACE});
        ::testing::internal::CaptureStdout();
        const Outcome outcome = runScenario();
        // The capture ends before the first assertion, so a failing ASSERT cannot leave standard
        // output redirected for later tests.
        const std::string printed = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(outcome.returned) << "adapter " << adapter;
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(printed, "Graphics error: " + std::to_string(adapter) + "\nPress any key to halt:");
        EXPECT_EQ(headless::scriptKeysLeft(), 0u);
        EXPECT_TRUE(headless::textLog().empty());
    }
}

TEST_F(Program, GraphicsErrorWaitsForItsKey) {
    // No key is scripted, so the program must still be waiting at the halt prompt when the
    // scenario stops. The output is captured only to keep the message out of the test's own
    // output.
    install(5);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(runScenario().returned);
    ::testing::internal::GetCapturedStdout();
}

struct MetricsCase {
    int adapter;
    // Width and height are the largest coordinates, not pixel counts: 639 for a screen 640 pixels
    // wide.
    int16_t width, height, colourCount, textSize;
    // Entry i is the adapter's colour for BGI colour i. On CGA the sixteen colours share four
    // values: LIGHTGRAY and DARKGRAY both become 3, and WHITE becomes 0.
    std::array<int16_t, 16> scheme;
};

TEST_F(Program, ScreenSetUpFollowsTheAdapter) {
    const std::array<MetricsCase, 3> cases = {{
        {bgi::VGA, 639, 479, 16, 6, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {bgi::EGA, 639, 349, 16, 5, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {bgi::CGA, 319, 199, 4, 4, {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 1, 0, 2, 0, 3, 0}},
    }};
    for (const MetricsCase& c : cases) {
        install(c.adapter);
        ASSERT_TRUE(shell::startGraphics());
        const ui::ScreenMetrics& s = ui::screen;
        EXPECT_EQ(s.driver, c.adapter);
        EXPECT_EQ(s.width, c.width) << "adapter " << c.adapter;
        EXPECT_EQ(s.height, c.height) << "adapter " << c.adapter;
        EXPECT_EQ(s.colourCount, c.colourCount) << "adapter " << c.adapter;
        EXPECT_EQ(s.textFont, bgi::SMALL_FONT);
        EXPECT_EQ(s.textSize, c.textSize) << "adapter " << c.adapter;
        // textwidth and textheight measure in the current style, so the expected font and size are
        // selected before the program's character metrics are compared with them.
        bgi::settextstyle(bgi::SMALL_FONT, bgi::HORIZ_DIR, c.textSize);
        EXPECT_EQ(s.charWidth, bgi::textwidth("M"));
        EXPECT_EQ(s.charHeight, bgi::textheight("M"));
        // The two comparisons above would also pass if both sides were zero, and a zero height
        // would collapse every row that is laid out from it.
        EXPECT_GT(s.charHeight, 0);
        EXPECT_EQ(*ui::colourScheme, c.scheme) << "adapter " << c.adapter;

        EXPECT_EQ(ui::hintLine.x, 0);
        EXPECT_EQ(ui::hintLine.width, s.width);
        EXPECT_EQ(ui::hintLine.y, s.height - s.charHeight * 3 / 2);
        EXPECT_EQ(ui::hintLine.height, s.charHeight * 3 / 2);
        EXPECT_EQ(ui::hintLine.fillColour, c.scheme[bgi::LIGHTGRAY]);
        EXPECT_EQ(ui::hintLine.textColour, c.scheme[bgi::BLUE]);
        EXPECT_STREQ(ui::hintLine.caption, " ");
        const std::array<int16_t, 4> frame = {c.scheme[bgi::DARKGRAY], c.scheme[bgi::LIGHTGRAY],
                                              c.scheme[bgi::DARKGRAY], c.scheme[bgi::WHITE]};
        EXPECT_EQ(ui::frameColours, frame);
    }
}

TEST_F(Program, CgaModeFollowsTheOperatingMode) {
    install(bgi::CGA);
    ASSERT_TRUE(shell::startGraphics());
    EXPECT_EQ(ui::screen.mode, bgi::CGAC0);
    install(bgi::CGA);
    // The operating mode has to be set before startGraphics(), which picks the CGA mode from it.
    // The first half of the test relies on the mode that holds without any such call.
    apparatus::setOperatingMode(apparatus::OperatingMode::APPARATUS);
    ASSERT_TRUE(shell::startGraphics());
    EXPECT_EQ(ui::screen.mode, bgi::CGAC2);
}

TEST_F(Program, MainMenuRecordsFollowTheLayoutFormulas) {
    startScreen(bgi::EGA);
    // The records are computed from ui::screen, so the screen must be started first. On EGA, with
    // width 639 and height 349, the link panel gets x 127, width 383, and 72 for both y and
    // height.
    shell::computeMainMenuRecords();
    const ui::ScreenMetrics& s = ui::screen;
    const shell::MainMenuRecords& r = shell::mainMenuRecords;
    EXPECT_EQ(r.linkPanel.x, s.width / 5);
    EXPECT_EQ(r.linkPanel.width, s.width * 3 / 5);
    EXPECT_EQ(r.linkPanel.y, s.height * 5 / 24);
    EXPECT_EQ(r.linkPanel.height, s.height * 5 / 24);
    EXPECT_EQ(r.exitPanel.x, s.width / 6);
    EXPECT_EQ(r.exitPanel.width, s.width * 2 / 3);
    EXPECT_EQ(r.exitPanel.y, s.height / 2);
    EXPECT_EQ(r.exitPanel.height, s.height / 6);
    EXPECT_EQ(r.frame.lineCount, 4);
    // This compares addresses: the frame points at the shared ui::frameColours and holds no copy
    // of its own.
    EXPECT_EQ(r.frame.colours, ui::frameColours.data());
}

// What a session leaves behind: the results, the experiment counters, every text drawn and every
// tone, on the virtual clock.
struct SessionTrace {
    std::vector<std::tuple<int16_t, float, float, float>> results;
    int16_t experimentCount = 0;
    int16_t freshData = 0;
    std::vector<std::tuple<std::string, int, int, int>> texts;
    // Time in microseconds and pitch in hertz. Because the time is included, two sessions match
    // only if they also run at the same pace.
    std::vector<std::pair<uint64_t, unsigned>> tones;

    bool operator==(const SessionTrace&) const = default;
};

// The opening, two experiments measured, processed automatically and recorded, and a third
// measured and kept; the script ends at the main menu.
SessionTrace runSession() {
    // The calls up to runScenario() only queue keys; the program then works through the whole
    // session in one go.
    Script script;
    script.opening();
    for (const int steps : {5, -3}) {
        shell_test::keepExperiment(steps);
        shell_test::processAutomatically();
        // The first result opens chain 1 without a question, so HOME answers the chain question
        // only in the second round. UP returns from Processing to the Experiment entry for the
        // next measurement.
        headless::pushKeys({bios::KEY_HOME, bios::KEY_SPACE, bios::KEY_UP});  // the same chain; the stored message
    }
    shell_test::keepExperiment(8);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns a trace.
    EXPECT_FALSE(runScenario().returned);
    SessionTrace trace;
    for (int16_t i = 0; i < results::resultsTable.resultCount; ++i) {
        const results::ResultRecord r = results::resultAt(i);
        trace.results.emplace_back(r.chainNumber, r.frequency, r.amplitudeRatio, r.phaseDifference);
    }
    trace.experimentCount = experiment::signalSet.experimentCount;
    trace.freshData = experiment::signalSet.freshData;
    for (const headless::TextEntry& t : headless::textLog()) trace.texts.emplace_back(t.text, t.x, t.y, t.colour);
    for (const headless::ToneEntry& t : headless::toneLog()) trace.tones.emplace_back(t.atUs, t.hertz);
    return trace;
}

// After resetProgram a session runs as in a process of its own: no folder's globals (the
// results, the simulation's random numbers, the experiment counters) are left out
// of the program's reset.
TEST_F(Program, ResetProgramLeavesNothingOfTheSessionBefore) {
    const SessionTrace first = runSession();
    // These counts make sure that the first session really recorded something; otherwise two empty
    // traces would pass as equal.
    ASSERT_EQ(first.results.size(), 2u);
    ASSERT_EQ(first.experimentCount, 3);
    shell::resetProgram();
    // The platform's state belongs to no folder of the program: a fresh backend resets it.
    headless::install();
    const SessionTrace again = runSession();
    EXPECT_EQ(again.results, first.results);
    EXPECT_EQ(again.experimentCount, first.experimentCount);
    EXPECT_EQ(again.freshData, first.freshData);
    // The sizes are compared first because a mismatch then prints two numbers, while the
    // EXPECT_TRUE on the whole list tells only that it differs.
    EXPECT_EQ(again.texts.size(), first.texts.size());
    EXPECT_TRUE(again.texts == first.texts);
    EXPECT_TRUE(again.tones == first.tones);
}

}  // namespace
