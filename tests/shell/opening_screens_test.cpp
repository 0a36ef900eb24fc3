// The greeting, the growing university name, the title screen and the exit dialog on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "backends/headless/harness.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "shell/melody.h"
#include "shell/opening_screens.h"
#include "shell_fixture.h"
#include "experiment/kept_experiment.h"
#include "ui/screen.h"

namespace {

using shell_test::keyAt;

class OpeningScreens : public shell_test::ShellTest {};

// Tones switched on (hertz > 0) from the given time on.
std::vector<headless::ToneEntry> tonesOnFrom(uint64_t fromUs) {
    std::vector<headless::ToneEntry> on;
    for (const auto& t : headless::toneLog())
        if (t.hertz != 0 && t.atUs >= fromUs) on.push_back(t);
    return on;
}

bool toneHeard(unsigned hertz) {
    const auto& log = headless::toneLog();
    return std::any_of(log.begin(), log.end(), [&](const headless::ToneEntry& t) { return t.hertz == hertz; });
}

TEST_F(OpeningScreens, WelcomeSizeFollowsTheTextFontAndTheScreenWidth) {
    struct Case {
        int adapter;
        int16_t textFont;
        int expectedSize;
    };
    const std::array<Case, 3> cases = {{
        {bgi::VGA, bgi::SMALL_FONT, 4},
        {bgi::VGA, bgi::DEFAULT_FONT, 8},
        {bgi::CGA, bgi::SMALL_FONT, 3},
    }};
    for (const Case& c : cases) {
        startScreen(c.adapter);
        ui::screen.textFont = c.textFont;
        keyAt(0.5, bios::KEY_ENTER);
        shell::showWelcome();
        const auto entries = headless::findText("WELCOME !");
        ASSERT_EQ(entries.size(), 2u) << "adapter " << c.adapter;
        EXPECT_EQ(entries[0].size, c.expectedSize) << "adapter " << c.adapter << " font " << c.textFont;
        EXPECT_EQ(entries[0].colour, ui::colourOf(bgi::LIGHTRED));
        EXPECT_EQ(entries[1].colour, ui::colourOf(bgi::YELLOW));
        EXPECT_EQ(entries[0].x, ui::screen.width / 2);
        EXPECT_EQ(entries[0].y, ui::screen.height / 2);
    }
}

TEST_F(OpeningScreens, WelcomeEndsOnAKeyDuringANoteButNotDuringThePause) {
    startScreen();
    // The first key is there for the polling wait of the pause after the 4.8-second melody (the
    // polls between notes do not take it); the second comes while the melody plays again.
    headless::pushKey(bios::KEY_SPACE);
    keyAt(8.0, bios::KEY_SPACE);
    shell::showWelcome();
    EXPECT_EQ(headless::scriptKeysLeft(), 0u);
    EXPECT_EQ(bios::bioskey(1), 0);
    // The melody started again as soon as the pause had its key, and the note playing at 8 s ended it.
    const auto restarted = tonesOnFrom(4'800'000);
    ASSERT_FALSE(restarted.empty());
    EXPECT_EQ(restarted.front().hertz, 523u);
    EXPECT_LT(restarted.front().atUs, 5'500'000u);
    EXPECT_GT(headless::nowUs(), 8'000'000u);
    EXPECT_LT(headless::nowUs(), 9'000'000u);
}

// Runs the university screen with no key at all: it ends in its final wait for a key.
bool universityRanToItsFinalWait() {
    return tests::runUntilScriptEnds([] { shell::showUniversity(); });
}

TEST_F(OpeningScreens, UniversityGrowsEachLineToSizeElevenWithClicks) {
    startScreen();
    ASSERT_TRUE(universityRanToItsFinalWait());
    for (const char* line : {"Тарнский", "Госудаpственный", "Унивеpситет"}) {
        const auto entries = headless::findText(line);
        ASSERT_EQ(entries.size(), 22u) << line;
        EXPECT_EQ(entries.front().size, 1);
        EXPECT_EQ(entries.back().size, 11);
        EXPECT_EQ(entries.back().colour, ui::colourOf(bgi::YELLOW));
    }
    for (unsigned size = 1; size <= 11; ++size) EXPECT_TRUE(toneHeard(880 / size)) << "size " << size;
    EXPECT_TRUE(toneHeard(88));
    // The front copy sits on the line's own row.
    EXPECT_EQ(headless::findText("Унивеpситет").back().y, ui::screen.height * 3 / 5);
}

TEST_F(OpeningScreens, UniversityEndsWithTheKeyAfterItsTone) {
    startScreen();
    // The wait under the tone takes the first key and empties the buffer; the second ends the screen.
    headless::pushKeys({bios::KEY_SPACE, bios::KEY_ENTER});
    EXPECT_EQ(shell::showUniversity(), 1);
    EXPECT_EQ(headless::scriptKeysLeft(), 0u);
    EXPECT_EQ(headless::findText("Унивеpситет").back().size, 11);
}

TEST_F(OpeningScreens, UniversityGrowsOnlyToSixAfterTheDefaultFont) {
    startScreen();
    ui::screen.textFont = bgi::DEFAULT_FONT;
    ASSERT_TRUE(universityRanToItsFinalWait());
    EXPECT_EQ(headless::findText("Тарнский").back().size, 6);
}

TEST_F(OpeningScreens, KeyWhileTheFirstLineGrowsSkipsTheRest) {
    startScreen();
    // The first line grows a size every few milliseconds.
    keyAt(0.025, bios::KEY_ENTER);
    EXPECT_EQ(shell::showUniversity(), 0);
    const auto grown = headless::findText("Тарнский");
    ASSERT_FALSE(grown.empty());
    EXPECT_LT(grown.back().size, 11);
    EXPECT_TRUE(headless::findText("Госудаpственный").empty());
    EXPECT_TRUE(headless::findText("Унивеpситет").empty());
    EXPECT_FALSE(toneHeard(88));
    EXPECT_EQ(bios::bioskey(1), 0);
}

TEST_F(OpeningScreens, UniversityKeepsTheGrowthInsideItsClippingBand) {
    startScreen();
    ASSERT_TRUE(universityRanToItsFinalWait());
    // The last line ends up yellow somewhere in its band, and nothing is drawn above the first.
    const int top = ui::screen.height / 5 - 40;
    int drawnAbove = 0;
    for (int y = 0; y < top; ++y)
        for (int x = 0; x <= ui::screen.width; ++x) drawnAbove += headless::pixel(x, y) != 0;
    EXPECT_EQ(drawnAbove, 0);
}

TEST_F(OpeningScreens, TitleShowsItsLinesAndReportsEsc) {
    startScreen();
    keyAt(1.0, bios::KEY_ESC);
    EXPECT_EQ(shell::showTitle(), 0);
    const auto work = headless::findText("ИЗУЧЕHИЕ ЯВЛЕНИЯ РЕЗОНАНСА");
    ASSERT_EQ(work.size(), 2u);
    EXPECT_EQ(work[0].y, ui::screen.height * 5 / 10);
    EXPECT_EQ(work[0].colour, ui::colourOf(bgi::LIGHTRED));
    EXPECT_EQ(work[1].colour, ui::colourOf(bgi::YELLOW));
    EXPECT_EQ(headless::findText("(в режиме моделирования)").size(), 2u);

    int credits = 0;
    for (const auto& entry : headless::textLog()) {
        const std::string text = cp866::toUtf8(entry.text);
        for (const char* opening : {"Техническая pеализация:", "Компьютеpная pеализация:", "Для приобретения:"})
            if (text.rfind(opening, 0) == 0) {
                ++credits;
                EXPECT_EQ(entry.size, 1);
                EXPECT_EQ(entry.colour, ui::colourOf(bgi::YELLOW));
            }
    }
    EXPECT_EQ(credits, 3);

    startScreen();
    keyAt(1.0, bios::KEY_ENTER);
    EXPECT_EQ(shell::showTitle(), 1);
}

TEST_F(OpeningScreens, TitleTempoKeysChangeTheNoteLengthAndAreTaken) {
    startScreen();
    // DOWN during the first note, DOWN during the second, UP during the third, then ESC.
    keyAt(0.05, bios::KEY_DOWN);
    keyAt(0.25, bios::KEY_DOWN);
    keyAt(0.40, bios::KEY_UP);
    keyAt(1.5, bios::KEY_ESC);
    EXPECT_EQ(shell::showTitle(), 0);

    // Length of each note in whole milliseconds, from speaker on to speaker off.
    std::vector<uint64_t> lengthsMs;
    const auto& log = headless::toneLog();
    for (std::size_t i = 0; i + 1 < log.size(); ++i)
        if (log[i].hertz != 0 && log[i + 1].hertz == 0) lengthsMs.push_back((log[i + 1].atUs - log[i].atUs) / 1000);
    ASSERT_GE(lengthsMs.size(), 5u);
    EXPECT_EQ(lengthsMs[0], 180u);
    EXPECT_EQ(lengthsMs[1], 163u);
    EXPECT_EQ(lengthsMs[2], 148u);
    EXPECT_EQ(lengthsMs[3], 162u);  // 148 * 1.1
    EXPECT_EQ(log.front().hertz, shell::notePitchHz(19));
}

class ExitDialog : public shell_test::ShellTest {
protected:
    ui::Panel panel;
    ui::BorderFrame frame;

    void SetUp() override {
        startScreen();
        const ui::ScreenMetrics& s = ui::screen;
        panel = {static_cast<int16_t>(s.width / 6),  static_cast<int16_t>(s.width * 2 / 3),
                 static_cast<int16_t>(s.height / 2), static_cast<int16_t>(s.height / 6),
                 ui::colourOf(bgi::LIGHTGRAY),       ui::colourOf(bgi::LIGHTGRAY),
                 ui::colourOf(bgi::BLACK),           ""};
        frame.lineCount = 4;
        frame.colours = ui::frameColours.data();
        // A background that the dialog must give back.
        bgi::setfillstyle(bgi::SOLID_FILL, bgi::MAGENTA);
        bgi::bar(0, 0, s.width, s.height);
    }
};

TEST_F(ExitDialog, KeysGiveTheirResultsAndOnlyDelClearsTheMemory) {
    struct Case {
        uint16_t key;
        int16_t result;
        int16_t countAfter;
    };
    const std::array<Case, 3> cases = {{
        {bios::KEY_ESC, -1, 3},
        {bios::KEY_DEL, 0, 0},
        {bios::KEY_ENTER, 0, 3},
    }};
    for (const Case& c : cases) {
        tests::keepExperiment(3);
        // Other keys are ignored and taken.
        headless::pushKeys({bios::KEY_SPACE, bios::KEY_F1, c.key});
        EXPECT_EQ(shell::runExitDialog(panel, frame), c.result) << "key " << c.key;
        EXPECT_EQ(experiment::signalSet.experimentCount, c.countAfter) << "key " << c.key;
        EXPECT_EQ(experiment::signalSet.freshData, c.countAfter == 0 ? 0 : 1) << "key " << c.key;
        EXPECT_EQ(headless::scriptKeysLeft(), 0u);
    }
}

TEST_F(ExitDialog, PutsTheScreenUnderItAndItsFrameBack) {
    headless::pushKeys({bios::KEY_ENTER});
    EXPECT_EQ(shell::runExitDialog(panel, frame), 0);
    for (int y : {panel.y - 5, panel.y + panel.height / 2, panel.y + panel.height + 4})
        for (int x : {panel.x - 4, panel.x + 1, panel.x + panel.width + 4})
            EXPECT_EQ(headless::pixel(x, y), bgi::MAGENTA) << x << "," << y;
}

TEST_F(ExitDialog, DrawsTheBevelAndTheFiveLines) {
    // Look at the dialog while it waits: the script ends before any key.
    tests::runUntilScriptEnds([&] { shell::runExitDialog(panel, frame); });
    const int y = panel.y + 2;
    EXPECT_EQ(headless::pixel(panel.x - 1, y), bgi::DARKGRAY);
    EXPECT_EQ(headless::pixel(panel.x - 2, y), bgi::LIGHTGRAY);
    EXPECT_EQ(headless::pixel(panel.x - 3, y), bgi::DARKGRAY);
    EXPECT_EQ(headless::pixel(panel.x - 4, y), bgi::WHITE);
    EXPECT_EQ(headless::pixel(panel.x - 5, y), bgi::MAGENTA);
    EXPECT_EQ(headless::pixel(panel.x + 2, y), bgi::LIGHTGRAY);
    const auto heading = headless::findText("ЧТО ДЕЛАТЬ:");
    ASSERT_EQ(heading.size(), 1u);
    EXPECT_EQ(heading[0].y, panel.y + panel.height / 6);
    EXPECT_EQ(headless::findText("<ENTER>  -  отказ от выхода без очистки памяти. ").at(0).y,
              panel.y + 5 * panel.height / 6);
}

}  // namespace
