// Panels, text panels, frames, titles and saved areas on a VGA screen.
#include <array>
#include <utility>

#include "platform/cp866.h"
#include "platform/farheap.h"
#include "ui/panel.h"
#include "ui_fixture.h"

namespace {

using uitest::UiTest;

// Draws panels, frames, titles and shadowed texts and checks them by pixel and by the log of drawn
// texts, which keeps the order of drawing. The later tests follow a saved area from copy to
// release: saving takes a far-heap block or, when none can be had, gives an area without one, and
// restoring puts the pixels back and gives the block up. Several of them paint a pattern whose
// colours run from 1 to 15, so a pixel of 0 there means that nothing was put back.
class PanelTest : public UiTest {};

// The width that selects the underline is exactly one letter, 8 pixels in this font. The fill
// includes both ends, x 100 to 108 and y 50 to 60, so the underline falls on y 61, from x 101 to
// 107.
TEST_F(PanelTest, OneLetterWidePanelIsUnderlinedInsteadOfOutlined) {
    const int letter = bgi::textwidth("H");
    ASSERT_EQ(letter, 8);
    const ui::Panel cell{100, static_cast<int16_t>(letter), 50, 10, bgi::YELLOW, bgi::BLUE, bgi::WHITE, ""};
    ui::drawPanel(cell);
    // Underline one pixel below the fill, one pixel shorter at each end.
    EXPECT_EQ(headless::pixel(101, 61), bgi::YELLOW);
    EXPECT_EQ(headless::pixel(107, 61), bgi::YELLOW);
    EXPECT_EQ(headless::pixel(100, 61), 0);
    EXPECT_EQ(headless::pixel(108, 61), 0);
    // No outline: the edges show the fill.
    EXPECT_EQ(headless::pixel(100, 50), bgi::BLUE);
    EXPECT_EQ(headless::pixel(108, 60), bgi::BLUE);
}

// One pixel more than a letter is enough for an outline. The caption is centred with integer
// halves: 100 + 9 / 2 = 104 and 50 + 10 / 2 = 55.
TEST_F(PanelTest, OtherPanelsAreOutlinedOnTheEdgeOfTheFill) {
    const ui::Panel panel{100, 9, 50, 10, bgi::YELLOW, bgi::BLUE, bgi::WHITE, "A"};
    ui::drawPanel(panel);
    EXPECT_EQ(headless::pixel(100, 50), bgi::YELLOW);
    EXPECT_EQ(headless::pixel(109, 60), bgi::YELLOW);
    EXPECT_EQ(headless::pixel(101, 51), bgi::BLUE);
    EXPECT_EQ(headless::pixel(101, 61), 0);
    ASSERT_EQ(headless::textLog().size(), 1u);
    const auto& caption = headless::textLog()[0];
    EXPECT_EQ(caption.x, 104);
    EXPECT_EQ(caption.y, 55);
    EXPECT_EQ(caption.colour, bgi::WHITE);
    EXPECT_EQ(caption.horizontal, bgi::CENTER_TEXT);
    EXPECT_EQ(caption.vertical, bgi::CENTER_TEXT);
}

TEST_F(PanelTest, TextPanelLinesDivideTheHeightInEqualSteps) {
    struct Case {
        int16_t height;
        std::vector<int> offsets;
    };
    // Line i of n sits at height * i / (n + 1), multiplied before the division truncates: with
    // height 160 and eleven lines the third is at 480 / 12 = 40, where adding up a rounded step of
    // 13 would give 39.
    const std::array<Case, 3> cases = {{
        {100, {50}},
        {100, {25, 50, 75}},
        {160, {13, 26, 40, 53, 66, 80, 93, 106, 120, 133, 146}},
    }};
    static const std::array<const char*, 11> lines = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"};
    for (const Case& c : cases) {
        headless::clearLogs();
        const ui::Panel panel{40, 200, 30, c.height, bgi::LIGHTGRAY, bgi::LIGHTGRAY, bgi::BLACK, "CAP"};
        const auto n = static_cast<int16_t>(c.offsets.size());
        ui::drawTextPanel(panel, n, lines.data());
        const auto& log = headless::textLog();
        ASSERT_EQ(log.size(), c.offsets.size() + 1) << "height " << c.height;
        // The caption is drawn as well, over the middle.
        EXPECT_EQ(log[0].text, "CAP");
        EXPECT_EQ(log[0].y, 30 + c.height / 2);
        for (std::size_t i = 0; i < c.offsets.size(); ++i) {
            EXPECT_EQ(log[i + 1].text, lines[i]);
            EXPECT_EQ(log[i + 1].x, 140);
            EXPECT_EQ(log[i + 1].y, 30 + c.offsets[i]) << "height " << c.height << " line " << i + 1;
            EXPECT_EQ(log[i + 1].colour, bgi::BLACK);
        }
    }
}

// The shadow goes first at the given position, then the front copy over it. A letter is 8 * size
// pixels wide here, so an eighth of it moves the front copy by size pixels.
TEST_F(PanelTest, ShadowedTextPutsTheFrontCopyAnEighthOfALetterUpAndLeft) {
    struct Case {
        int16_t size;
        int offset;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{3, 3}}) {
        headless::clearLogs();
        const auto text = "Анализ"_cp866;
        ui::drawShadowedText(320, 100, bgi::DEFAULT_FONT, c.size, bgi::LIGHTGRAY, bgi::DARKGRAY, text);
        const auto& log = headless::textLog();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].colour, bgi::DARKGRAY);
        EXPECT_EQ(log[0].x, 320);
        EXPECT_EQ(log[0].y, 100);
        EXPECT_EQ(log[1].colour, bgi::LIGHTGRAY);
        EXPECT_EQ(log[1].x, 320 - c.offset) << "size " << c.size;
        EXPECT_EQ(log[1].y, 100 - c.offset) << "size " << c.size;
        EXPECT_EQ(log[1].text, std::string(text.view()));
        EXPECT_EQ(log[1].size, c.size);
    }
}

// With SMALL_FONT as the screen's text font the title drops from size 8 to 4 but is still drawn in
// DEFAULT_FONT. At size 8 a letter is 64 pixels wide, and the front copy moves by a sixteenth of
// that, 4, rather than an eighth.
TEST_F(PanelTest, WelcomeTextSizeFollowsTheTextFontAndScreenWidth) {
    ui::drawWelcomeText(320, 200, 3, "Hi");
    ASSERT_EQ(headless::textLog().size(), 2u);
    EXPECT_EQ(headless::textLog()[0].size, 8);
    EXPECT_EQ(headless::textLog()[0].colour, bgi::LIGHTRED);
    EXPECT_EQ(headless::textLog()[1].colour, bgi::YELLOW);
    EXPECT_EQ(headless::textLog()[1].x, 320 - 64 / 16);

    headless::clearLogs();
    ui::screen.textFont = bgi::SMALL_FONT;
    ui::drawWelcomeText(320, 200, 3, "Hi");
    EXPECT_EQ(headless::textLog()[0].size, 4);
    EXPECT_EQ(headless::textLog()[0].font, bgi::DEFAULT_FONT);
}

// Ring i lies i + 1 pixels outside the rectangle, so beside the left edge at 100 the four rings
// take x 99 down to 96. The rectangle's own edge stays untouched, as does x 95.
TEST_F(PanelTest, BorderRingsLieOutsideTheRectangleInnermostFirst) {
    ui::BorderFrame frame{100, 100, 200, 150, 4, ui::frameColours.data()};
    ui::drawBorder(frame);
    const std::array<int, 4> inside_out = {bgi::DARKGRAY, bgi::LIGHTGRAY, bgi::DARKGRAY, bgi::WHITE};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(headless::pixel(100 - i - 1, 120), inside_out[i]) << "ring " << i;
        EXPECT_EQ(headless::pixel(200 + i + 1, 120), inside_out[i]) << "ring " << i;
        EXPECT_EQ(headless::pixel(150, 100 - i - 1), inside_out[i]) << "ring " << i;
        EXPECT_EQ(headless::pixel(150, 150 + i + 1), inside_out[i]) << "ring " << i;
    }
    EXPECT_EQ(headless::pixel(100, 120), 0);
    EXPECT_EQ(headless::pixel(95, 120), 0);

    const ui::Bounds outer = ui::borderOuterBounds(frame);
    EXPECT_EQ(outer.left, 96);
    EXPECT_EQ(outer.top, 96);
    EXPECT_EQ(outer.right, 204);
    EXPECT_EQ(outer.bottom, 154);
}

// Unlike drawBorderAroundMenu, which writes the bounds into its frame, this leaves the frame as it
// was, so one template can serve several panels. The panel spans x 60 to 160 and y 70 to 110,
// which puts the outermost ring at 164 and 114.
TEST_F(PanelTest, BorderAroundPanelLeavesTheTemplateAlone) {
    const ui::BorderFrame frameTemplate{0, 0, 0, 0, 4, ui::frameColours.data()};
    const ui::Panel panel{60, 100, 70, 40, bgi::LIGHTGRAY, bgi::LIGHTGRAY, bgi::BLACK, ""};
    ui::drawBorderAroundPanel(frameTemplate, panel);
    EXPECT_EQ(frameTemplate.right, 0);
    EXPECT_EQ(headless::pixel(59, 90), bgi::DARKGRAY);
    EXPECT_EQ(headless::pixel(164, 90), bgi::WHITE);
    EXPECT_EQ(headless::pixel(100, 114), bgi::WHITE);
}

TEST_F(PanelTest, FrameWithoutRingsDrawsNothingAndSavesExactlyItsRectangle) {
    paintPattern(90, 90, 130, 130);
    ui::BorderFrame frame{100, 100, 120, 120, 0, ui::frameColours.data()};
    headless::clearLogs();
    ui::drawBorder(frame);
    EXPECT_EQ(headless::pixel(99, 110), patternColour(99, 110));

    ui::SavedArea saved = ui::saveUnderBorder(frame);
    ASSERT_TRUE(saved.holdsBlock());
    bgi::cleardevice();
    ui::restoreUnderBorder(frame, saved);
    EXPECT_EQ(headless::pixel(100, 100), patternColour(100, 100));
    EXPECT_EQ(headless::pixel(120, 120), patternColour(120, 120));
    // The screen was cleared before the restore, so a 0 just outside shows that the saved copy
    // stops at the rectangle's edge.
    EXPECT_EQ(headless::pixel(99, 110), 0);
    EXPECT_EQ(headless::pixel(121, 110), 0);
}

TEST_F(PanelTest, RestoreUnderBorderCoversTheOutermostRing) {
    paintPattern(80, 80, 140, 140);
    ui::BorderFrame frame{100, 100, 120, 120, 4, ui::frameColours.data()};
    ui::SavedArea saved = ui::saveUnderBorder(frame);
    ui::drawBorder(frame);
    // The pattern has 13 here and WHITE is 15, so the later comparison can tell a restored pixel
    // from a leftover ring.
    ASSERT_EQ(headless::pixel(96, 110), bgi::WHITE);
    ui::restoreUnderBorder(frame, saved);
    EXPECT_FALSE(saved.holdsBlock());
    // The restored rectangle is 8 pixels wider and taller than the framed one, and lies on it.
    for (const auto& [x, y] : {std::pair{96, 96}, std::pair{124, 124}, std::pair{96, 110}, std::pair{124, 110},
                               std::pair{110, 96}, std::pair{110, 124}, std::pair{97, 97}})
        EXPECT_EQ(headless::pixel(x, y), patternColour(x, y)) << x << "," << y;
}

TEST_F(PanelTest, SavedAreaIsRestoredOnceAndThenHoldsNothing) {
    paintPattern(10, 10, 40, 30);
    ui::SavedArea saved = ui::saveArea(10, 10, 40, 30);
    ASSERT_TRUE(saved.holdsBlock());
    bgi::cleardevice();
    // Restoring elsewhere keeps the size: 31 by 21 pixels land on x 200 to 230 and y 100 to 120.
    ui::restoreArea(200, 100, saved);
    EXPECT_FALSE(saved.holdsBlock());
    EXPECT_EQ(headless::pixel(200, 100), patternColour(10, 10));
    EXPECT_EQ(headless::pixel(230, 120), patternColour(40, 30));
    EXPECT_EQ(headless::pixel(231, 120), 0);

    // A second restore finds no block and leaves the screen alone.
    bgi::cleardevice();
    ui::restoreArea(200, 100, saved);
    EXPECT_EQ(headless::pixel(200, 100), 0);

    // Moving hands the block over; the source holds none afterwards.
    ui::SavedArea first = ui::saveArea(0, 0, 5, 5);
    ui::SavedArea second = std::move(first);
    EXPECT_FALSE(first.holdsBlock());
    EXPECT_TRUE(second.holdsBlock());
}

TEST_F(PanelTest, AreaTooLargeForOneBlockIsNotSavedAndRestoringItDoesNothing) {
    // 65535 is what imagesize gives for an area too large for one block, so it must not be taken
    // for a size to allocate.
    ASSERT_EQ(bgi::imagesize(0, 0, 639, 479), 65535u);
    ui::SavedArea saved = ui::saveArea(0, 0, 639, 479);
    EXPECT_FALSE(saved.holdsBlock());
    bgi::setfillstyle(bgi::SOLID_FILL, bgi::GREEN);
    bgi::bar(0, 0, 20, 20);
    ui::restoreArea(0, 0, saved);
    EXPECT_EQ(headless::pixel(5, 5), bgi::GREEN);
}

TEST_F(PanelTest, ExhaustedFarHeapGivesNoBlockAndAFreedBlockCanBeHadAgain) {
    const unsigned bytes = bgi::imagesize(0, 0, 99, 99);
    headless::Options options;
    // Room for one such block but not for two. The limit is handed over when the backend is
    // installed, hence the restart of the screen.
    options.farHeapLimitBytes = bytes + bytes / 2;
    startScreen(options);

    ui::SavedArea held = ui::saveArea(0, 0, 99, 99);
    ASSERT_TRUE(held.holdsBlock());
    paintPattern(0, 0, 9, 9);
    ui::SavedArea refused = ui::saveArea(0, 0, 99, 99);
    EXPECT_FALSE(refused.holdsBlock());
    ui::restoreArea(0, 0, refused);
    EXPECT_EQ(headless::pixel(3, 3), patternColour(3, 3));

    // Restoring releases the block, so the next pop-up gets one; so does dropping an area unrestored.
    ui::restoreArea(0, 0, held);
    {
        ui::SavedArea dropped = ui::saveArea(0, 0, 99, 99);
        ASSERT_TRUE(dropped.holdsBlock());
    }
    ui::SavedArea again = ui::saveArea(0, 0, 99, 99);
    EXPECT_TRUE(again.holdsBlock());
}

}  // namespace
