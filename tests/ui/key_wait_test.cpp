// Key waits on the virtual clock: time limits, keys typed ahead, timed and flashing notices.
#include <cstdio>

#include "backends/headless/harness.h"
#include "platform/bios.h"
#include "ui/key_wait.h"
#include "ui_fixture.h"

namespace {

using uitest::UiTest;

// Runs the key waits of ui/key_wait.h against a virtual clock and scripted keys, so a wait of
// seconds takes no real time and its end can be checked to the tick. Keys are pushed before the
// call under test, because the call returns only with a key or a time limit, or when the idle
// script throws. Results are then read from the key buffer, the tick counter, the pixels and the
// log of drawn texts. The flashing tests restart the screen with an idle limit of their own and
// expect ScriptEnded.
class KeyWaitTest : public UiTest {};

TEST_F(KeyWaitTest, OneSecondLimitEndsOnTheNineteenthTick) {
    EXPECT_EQ(ui::waitKeyOrTimeout(1.0f), 0);
    // The BIOS clock ticks about 18.2 times a second: 18 ticks are 0.989 s, still short of the
    // limit, and 19 are 1.044 s, the first tick past it.
    EXPECT_EQ(bios::biostime(0, 0) - ui::waitStartTick, 19);
}

TEST_F(KeyWaitTest, KeysTypedAheadEndTheWaitAndAreAllRemoved) {
    headless::pushKeys({bios::KEY_F1, bios::KEY_ESC});
    EXPECT_EQ(ui::waitKeyOrTimeout(5.0f), bios::KEY_F1);
    // bioskey(1) only looks at the buffer and gives 0 when it is empty, so the ESC behind the
    // returned F1 is gone too.
    EXPECT_EQ(bios::bioskey(1), 0);
}

TEST_F(KeyWaitTest, ZeroSecondsReturnsAtOnce) {
    EXPECT_EQ(ui::waitKeyOrTimeout(0.0f), 0);
    EXPECT_EQ(bios::biostime(0, 0) - ui::waitStartTick, 0);
}

TEST_F(KeyWaitTest, FlushKeysEmptiesTheBuffer) {
    headless::pushKeys({bios::KEY_UP, bios::KEY_DOWN, bios::KEY_ENTER});
    ui::flushKeys();
    EXPECT_EQ(bios::bioskey(1), 0);
}

// The keys before the first awaited one are dropped, the ones after it stay typed ahead.
TEST_F(KeyWaitTest, ReadingAmongKeysDropsTheOthersUpToTheFirstAwaited) {
    headless::pushKeys({bios::KEY_UP, bios::KEY_SPACE, bios::KEY_ESC, bios::KEY_ENTER, bios::KEY_DOWN});
    EXPECT_EQ(ui::readKeyAmong({bios::KEY_ENTER, bios::KEY_ESC}), bios::KEY_ESC);
    // bioskey(0) takes the next key. ENTER is an awaited key as well, but ESC came first, so ENTER
    // must still be waiting.
    EXPECT_EQ(bios::bioskey(0), bios::KEY_ENTER);
}

TEST_F(KeyWaitTest, TimedMessageShowsThePanelAndPutsTheScreenBack) {
    paintPattern(100, 100, 200, 130);
    // The numbers are x, width, y and height, so the panel covers x 110 to 190 and y 105 to 125,
    // inside the painted pattern. The points checked below are its corners, edge middles and
    // centre.
    const ui::Panel notice{110, 80, 105, 20, bgi::LIGHTGRAY, bgi::LIGHTGRAY, bgi::BLACK, "Saved"};
    EXPECT_EQ(ui::showTimedMessage(notice, 1.0f), 0);
    EXPECT_EQ(headless::findText("Saved").size(), 1u);
    for (int x : {110, 150, 190})
        for (int y : {105, 115, 125}) EXPECT_EQ(headless::pixel(x, y), patternColour(x, y)) << x << "," << y;
    EXPECT_GE(bios::biostime(0, 0), 19);

    headless::pushKey(bios::KEY_SPACE);
    EXPECT_EQ(ui::showTimedMessage(notice, 1.0f), bios::KEY_SPACE);
}

// The flashing runs without a key until the idle script ends it at the given virtual time.
TEST_F(KeyWaitTest, FlashingSwapsTheColoursOncePerPeriodWithoutAKey) {
    struct Case {
        uint64_t endUs;
        int fill, text, frame;
    };
    // The end times lie half a period away from the swaps near 1 s and 2 s. The frame keeps its
    // own colour until the first swap and has the colour of the fill from then on.
    for (const Case c : {Case{500'000, bgi::LIGHTRED, bgi::YELLOW, bgi::LIGHTGRAY},
                         Case{1'500'000, bgi::YELLOW, bgi::LIGHTRED, bgi::YELLOW},
                         Case{2'500'000, bgi::LIGHTRED, bgi::YELLOW, bgi::LIGHTRED}}) {
        headless::Options options;
        options.idlePollLimitUs = c.endUs;
        startScreen(options);
        ui::Panel notice{213, 213, 240, 30, bgi::LIGHTGRAY, bgi::LIGHTRED, bgi::YELLOW, "No data"};
        EXPECT_THROW(ui::flashPanelUntilKey(notice, 1.0f), headless::ScriptEnded);
        EXPECT_EQ(notice.fillColour, c.fill) << "after " << c.endUs << " us";
        EXPECT_EQ(notice.textColour, c.text) << "after " << c.endUs << " us";
        EXPECT_EQ(notice.frameColour, c.frame) << "after " << c.endUs << " us";
        // The panel starts at x 213, y 240: this point is 7 right and 5 down, on the fill, and the
        // next is the corner, on the frame.
        EXPECT_EQ(headless::pixel(220, 245), c.fill);
        EXPECT_EQ(headless::pixel(213, 240), c.frame);
        EXPECT_EQ(headless::textLog().back().colour, c.text);
    }
}

TEST_F(KeyWaitTest, FlashingEndsWithTheKeyAndKeepsTheColoursItHadThen) {
    ui::Panel notice{213, 213, 240, 30, bgi::LIGHTGRAY, bgi::LIGHTRED, bgi::YELLOW, "No data"};
    headless::pushKey(bios::KEY_ENTER);
    EXPECT_EQ(ui::flashPanelUntilKey(notice, 1.0f), bios::KEY_ENTER);
    // The key was there before the first period ended, so no swap took place and the fill is the
    // one given.
    EXPECT_EQ(notice.fillColour, bgi::LIGHTRED);
    EXPECT_EQ(headless::pixel(220, 245), bgi::LIGHTRED);
    EXPECT_EQ(bios::bioskey(1), 0);
}

}  // namespace

namespace {

// A flashing notice sleeps from one change to the next: no wake-ups at the ticks between.
TEST_F(KeyWaitTest, FlashingWakesOnlyForItsChanges) {
    headless::Options options;
    options.idlePollLimitUs = 10'500'000;
    startScreen(options);
    const int waitsBefore = headless::waitCount();
    ui::Panel notice{213, 213, 240, 30, bgi::LIGHTGRAY, bgi::LIGHTRED, bgi::YELLOW, "No data"};
    EXPECT_THROW(ui::flashPanelUntilKey(notice, 1.0f), headless::ScriptEnded);
    const int wakeUps = headless::waitCount() - waitsBefore;
    // The first drawing of the notice is no swap, hence the 1 taken off.
    const int swaps = static_cast<int>(headless::findText("No data").size()) - 1;
    std::printf("flashing for 10 s: %d swaps, %d wake-ups\n", swaps, wakeUps);
    EXPECT_EQ(swaps, 10);
    // Waking at each tick would give about 190 wake-ups in 10.5 s; the bound here is 22.
    EXPECT_LE(wakeUps, 2 * swaps + 2);
}

}  // namespace
