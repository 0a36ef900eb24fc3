// Emulated drawing time: the two animations the costs are tuned for, measured on the virtual
// clock (deterministic, no real time involved).
#include <cstdio>
#include <string>

#include "platform/cp866.h"
#include "platform/pacing.h"
#include "platform/private/backend.h"
#include "support/headless_test.h"

namespace {

class Pacing : public tests::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        tests::startGraphics();
    }
};

// A 3x3 marker drawn as three one-pixel-wide columns, as the curves do.
void marker(int x, int y, int colour) {
    bgi::setcolor(colour);
    for (int d = -1; d <= 1; ++d) bgi::line(x + d, y - 1, x + d, y + 1);
}

double secondsSince(uint64_t startUs) { return (platform::emulatedUs() - startUs) / 1e6; }

TEST_F(Pacing, SignalPlotTakesAboutOneSecond) {
    const uint64_t start = platform::emulatedUs();
    for (int i = 0; i < 512; ++i) {
        bios::sound(static_cast<unsigned>(200 + i));
        marker(20 + i, 200 + (i % 50), bgi::LIGHTGREEN);
        marker(20 + i, 300 - (i % 50), bgi::YELLOW);
    }
    bios::nosound();
    const double seconds = secondsSince(start);
    std::printf("signal plot: %.3f s emulated\n", seconds);
    RecordProperty("signal_plot_seconds", std::to_string(seconds));
    EXPECT_GT(seconds, 0.8);
    EXPECT_LT(seconds, 1.2);
    // The virtual clock followed, and the tones are spread over the whole time.
    EXPECT_GE(headless::nowUs() + platform::PACING_SLACK_US, platform::emulatedUs());
    const auto& tones = headless::toneLog();
    ASSERT_EQ(tones.size(), 513u);
    EXPECT_GT(tones.back().atUs - tones.front().atUs, 800'000u);
}

TEST_F(Pacing, NoPresentFallsBetweenAnOffAndTheOnRightAfterIt) {
    // A present takes real time on a window, which would be heard as a dropout between the tones.
    int presentsBetween = 0;
    for (int i = 0; i < 512; ++i) {
        bios::nosound();
        const int before = headless::presentCount();
        bios::sound(static_cast<unsigned>(100 + 2 * i));
        presentsBetween += headless::presentCount() - before;
        marker(20 + i, 200 + (i % 50), bgi::LIGHTGREEN);
        marker(20 + i, 300 - (i % 50), bgi::YELLOW);
    }
    bios::nosound();
    EXPECT_GT(headless::presentCount(), 30);
    EXPECT_EQ(presentsBetween, 0);
}

// A line of text growing size by size with a click per step, as the opening screen does.
double growLine(int font, int largest, const char* text) {
    const int x = 48;
    const int y = 96;
    bgi::setfillstyle(bgi::SOLID_FILL, 0);
    bgi::settextjustify(bgi::LEFT_TEXT, bgi::CENTER_TEXT);
    bgi::settextstyle(font, bgi::HORIZ_DIR, largest);
    const int hh = bgi::textheight("H") / 2;
    const int hw = bgi::textwidth(text) / 2;
    const int wH = bgi::textwidth("H");
    bgi::setviewport(x - wH, y - hh, x + 2 * hw, y + 2 * hh, 1);
    const uint64_t start = platform::emulatedUs();
    for (int s = 1; s <= largest; ++s) {
        bgi::settextstyle(font, bgi::HORIZ_DIR, s);
        bios::sound(static_cast<unsigned>(880 / s));
        bgi::clearviewport();
        bgi::setcolor(bgi::LIGHTRED);
        bgi::outtextxy(2 + bgi::textwidth("H") / 8, hh + hh / 8, text);
        bgi::setcolor(bgi::YELLOW);
        bgi::outtextxy(2, hh, text);
        bios::nosound();
    }
    bgi::setviewport(0, 0, bgi::getmaxx(), bgi::getmaxy(), 1);
    return secondsSince(start);
}

TEST_F(Pacing, GrowingLineTakesAboutHalfASecond) {
    const double bitmap = growLine(bgi::DEFAULT_FONT, 6, "Университет имени"_cp866);
    const double stroked = growLine(bgi::SMALL_FONT, 11, "Государственный университет"_cp866);
    std::printf("growing line: %.3f s in DEFAULT_FONT to size 6, %.3f s in SMALL_FONT to size 11\n", bitmap, stroked);
    RecordProperty("grow_default_seconds", std::to_string(bitmap));
    RecordProperty("grow_small_seconds", std::to_string(stroked));
    EXPECT_GT(bitmap, 0.3);
    EXPECT_LT(bitmap, 0.8);
    EXPECT_GT(stroked, 0.3);
    EXPECT_LT(stroked, 0.8);
}

TEST_F(Pacing, PresentsAtMostOncePerFrame) {
    const int before = headless::presentCount();
    const uint64_t start = headless::nowUs();
    // Each line followed by a clock read, as an animation is paced.
    for (int i = 0; i < 2000; ++i) {
        bgi::line(0, i % 480, 639, i % 480);
        bios::biostime(0, 0);
    }
    const uint64_t frames = (headless::nowUs() - start) / platform::FRAME_US + 1;
    EXPECT_GT(headless::presentCount(), before);
    EXPECT_LE(static_cast<uint64_t>(headless::presentCount() - before), frames);
}

}  // namespace

namespace {

// Drawing that nothing times, ended by a key read or a timed wait, takes no time; the screen is
// shown before the program waits.
TEST_F(Pacing, DrawingBeforeAKeyWaitIsThereAtOnce) {
    for (int i = 0; i < 480; ++i) bgi::line(0, i, 639, i);
    headless::pushKey(bios::KEY_ENTER);
    EXPECT_EQ(bios::bioskey(0), bios::KEY_ENTER);
    EXPECT_EQ(headless::nowUs(), 0u);
    EXPECT_EQ(platform::emulatedUs(), 0u);
    EXPECT_EQ(headless::lastPresentUs(), 0u);
    EXPECT_GT(headless::presentCount(), 0);
    // A tone after the drawing is heard when the drawing is done, as before.
    for (int i = 0; i < 480; ++i) bgi::line(0, i, 639, i);
    bios::sound(440);
    bios::nosound();
    ASSERT_EQ(headless::toneLog().size(), 2u);
    EXPECT_GT(headless::toneLog()[0].atUs, 480u * platform::COSTS.line.callNs / 1000);
}

}  // namespace
