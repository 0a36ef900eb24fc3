// Adapters, drivers and modes.
#include "platform/private/backend.h"
#include "support/headless_test.h"

namespace {

// Checks how a graphics mode is found, entered and left through the BGI calls, against an adapter
// that the headless backend pretends to have. A test installs an adapter, registers a driver or
// lets startGraphics open the mode, then reads back sizes, palette, colour and graphresult.
// Installing comes before detecting or starting, since both answer for the adapter installed at
// that moment.
class Modes : public tests::HeadlessTest {};

TEST_F(Modes, DetectReportsTheEmulatedAdapter) {
    struct Case {
        int adapter, driver, mode;
    };
    const Case cases[] = {
        {bgi::VGA, bgi::VGA, bgi::VGAHI},
        {bgi::EGA, bgi::EGA, bgi::EGAHI},
        {bgi::CGA, bgi::CGA, bgi::CGAHI},
        {bgi::grNotDetected, bgi::grNotDetected, 0},
        {7, 7, 0},  // an adapter the program does not support is reported as it is
    };
    for (const Case& c : cases) {
        headless::install({.adapter = c.adapter});
        // Neither value is a result the table expects, so a detectgraph that leaves one of them
        // unwritten fails.
        int driver = -100, mode = -100;
        bgi::detectgraph(&driver, &mode);
        EXPECT_EQ(driver, c.driver) << "adapter " << c.adapter;
        EXPECT_EQ(mode, c.mode) << "adapter " << c.adapter;
    }
}

TEST_F(Modes, ModesHaveTheirSizeAndColours) {
    struct Case {
        int driver, mode, maxX, maxY, maxColour;
    };
    const Case cases[] = {
        {bgi::VGA, bgi::VGAHI, 639, 479, 15},
        {bgi::EGA, bgi::EGAHI, 639, 349, 15},
        {bgi::CGA, bgi::CGAC0, 319, 199, 3},
        {bgi::CGA, bgi::CGAC2, 319, 199, 3},
    };
    for (const Case& c : cases) {
        headless::install({.adapter = c.driver});
        tests::startGraphics(c.driver, c.mode);
        EXPECT_EQ(bgi::getmaxx(), c.maxX);
        EXPECT_EQ(bgi::getmaxy(), c.maxY);
        EXPECT_EQ(bgi::getmaxcolor(), c.maxColour);
        // Maxima are the last valid coordinates, so the width is one more: 639 gives 640.
        EXPECT_EQ(platform::framebuffer().width, c.maxX + 1);
    }
}

TEST_F(Modes, CgaPalettesOfC0AndC2) {
    headless::install({.adapter = bgi::CGA});
    tests::startGraphics(bgi::CGA, bgi::CGAC0);
    EXPECT_EQ(platform::framebuffer().palette[1], 0x55FF55u);  // light green, light red, yellow
    EXPECT_EQ(platform::framebuffer().palette[3], 0xFFFF55u);
    headless::install({.adapter = bgi::CGA});
    tests::startGraphics(bgi::CGA, bgi::CGAC2);
    EXPECT_EQ(platform::framebuffer().palette[1], 0x00AA00u);  // green, red, brown
    EXPECT_EQ(platform::framebuffer().palette[3], 0xAA5500u);
    bgi::setcolor(bgi::WHITE);  // 15 & 3 on a 4-colour mode
    EXPECT_EQ(bgi::getcolor(), 3);
}

TEST_F(Modes, UnregisteredDriverFails) {
    int driver = bgi::VGA, mode = bgi::VGAHI;
    // No driver is registered beforehand, so the call must fail and also overwrite driver with a
    // negative value.
    bgi::initgraph(&driver, &mode, "");
    EXPECT_LT(bgi::graphresult(), 0);
    EXPECT_LT(driver, 0);
}

TEST_F(Modes, UnsupportedDriverFails) {
    // With a driver registered, the error can only come from the number 7.
    bgi::registerbgidriver(bgi::EGAVGA_driver);
    int driver = 7, mode = 0;
    bgi::initgraph(&driver, &mode, "");
    EXPECT_EQ(bgi::graphresult(), bgi::grInvalidDriver);
}

TEST_F(Modes, DetectThroughInitgraph) {
    headless::install({.adapter = bgi::EGA});
    bgi::registerbgidriver(bgi::EGAVGA_driver);
    // DETECT makes initgraph choose both values; a height of 350 shows that the 0 passed as mode
    // was not used.
    int driver = bgi::DETECT, mode = 0;
    bgi::initgraph(&driver, &mode, "");
    EXPECT_EQ(bgi::graphresult(), bgi::grOk);
    EXPECT_EQ(driver, bgi::EGA);
    EXPECT_EQ(bgi::getmaxy(), 349);
}

TEST_F(Modes, InitgraphResetsTheDrawingState) {
    tests::startGraphics();
    bgi::setcolor(bgi::RED);
    bgi::setviewport(10, 10, 20, 20, 1);
    bgi::settextstyle(bgi::SMALL_FONT, bgi::VERT_DIR, 7);
    tests::startGraphics();
    EXPECT_EQ(bgi::getcolor(), 15);
    // Hits screen pixel (0, 0) only if the viewport's origin has gone back from (10, 10).
    bgi::line(0, 0, 0, 0);
    EXPECT_EQ(headless::pixel(0, 0), 15);
    EXPECT_EQ(bgi::textheight("H"), 8);
}

}  // namespace
