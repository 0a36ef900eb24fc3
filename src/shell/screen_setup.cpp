// Entering graphics mode and measuring the screen that every layout is computed from.
#include "shell/screen_setup.h"

#include <cstdio>

#include "link/operating_mode.h"
#include "platform/bios.h"
#include "platform/graphics.h"
#include "ui/screen.h"

namespace shell {

namespace {

// The array behind ui::colourScheme. On CGA three roles stay 0 and draw in the background colour.
ui::ColourScheme colourSchemeTable{};

// Device colour of each role on the four-colour CGA palettes.
constexpr ui::ColourScheme CGA_COLOURS = {
    0,  // BLACK
    1,  // BLUE
    1,  // GREEN
    1,  // CYAN
    2,  // RED
    2,  // MAGENTA
    2,  // BROWN
    3,  // LIGHTGRAY
    3,  // DARKGRAY
    3,  // LIGHTBLUE
    1,  // LIGHTGREEN
    0,  // LIGHTCYAN: not assigned
    2,  // LIGHTRED
    0,  // LIGHTMAGENTA: not assigned
    3,  // YELLOW
    0,  // WHITE: not assigned
};

bool reportGraphicsError(int code) {
    std::printf("Graphics error: %d\n", code);
    std::printf("Press any key to halt:");
    std::fflush(stdout);
    bios::bioskey(0);
    return false;
}

int16_t startUpTextSize(int driver, int mode) {
    switch (driver) {
        case bgi::CGA: return 4;
        case bgi::EGA: return mode == bgi::EGAHI ? 5 : 4;
        default: return mode == bgi::VGAHI ? 6 : 5;
    }
}

void fillColourScheme() {
    colourSchemeTable = {};
    if (ui::screen.driver == bgi::CGA) {
        colourSchemeTable = CGA_COLOURS;
    } else {
        for (int role = 0; role < ui::screen.colourCount && role < int(colourSchemeTable.size()); ++role)
            colourSchemeTable[role] = static_cast<int16_t>(role);
    }
    ui::colourScheme = &colourSchemeTable;
}

}  // namespace

bool startGraphics() {
    int driver = bgi::DETECT;
    int mode = 0;
    bgi::registerbgifont(bgi::small_font);
    if (driver == bgi::DETECT) bgi::detectgraph(&driver, &mode);
    // The CGA palette follows the build's operating mode, which no configuration has changed yet.
    if (driver == bgi::CGA) mode = apparatus::operatingMode == apparatus::SIMULATION ? bgi::CGAC0 : bgi::CGAC2;

    if (driver == bgi::CGA) {
        bgi::registerbgidriver(bgi::CGA_driver);
    } else if (driver == bgi::EGA || driver == bgi::VGA) {
        bgi::registerbgidriver(bgi::EGAVGA_driver);
    } else {
        return reportGraphicsError(driver);
    }

    bgi::initgraph(&driver, &mode, "");
    // A mode that cannot be entered would leave every layout without a screen: report it the same way.
    const int result = bgi::graphresult();
    if (result != bgi::grOk) return reportGraphicsError(result);

    ui::screen.colourCount = static_cast<int16_t>(bgi::getmaxcolor() + 1);
    ui::screen.width = static_cast<int16_t>(bgi::getmaxx());
    ui::screen.height = static_cast<int16_t>(bgi::getmaxy());
    ui::screen.driver = static_cast<int16_t>(driver);
    ui::screen.mode = static_cast<int16_t>(mode);
    return true;
}

void setUpScreen() {
    ui::ScreenMetrics& s = ui::screen;
    s.textFont = bgi::SMALL_FONT;
    s.textSize = startUpTextSize(s.driver, s.mode);
    bgi::settextstyle(s.textFont, bgi::HORIZ_DIR, s.textSize);
    s.charWidth = static_cast<int16_t>(bgi::textwidth("M"));
    s.charHeight = static_cast<int16_t>(bgi::textheight("M"));

    fillColourScheme();

    ui::hintLine.x = 0;
    ui::hintLine.width = s.width;
    ui::hintLine.y = static_cast<int16_t>(s.height - s.charHeight * 3 / 2);
    ui::hintLine.height = static_cast<int16_t>(s.charHeight * 3 / 2);
    ui::hintLine.frameColour = ui::colourOf(bgi::LIGHTGRAY);
    ui::hintLine.fillColour = ui::colourOf(bgi::LIGHTGRAY);
    ui::hintLine.textColour = ui::colourOf(bgi::BLUE);
    ui::hintLine.caption = " ";

    ui::frameColours = {ui::colourOf(bgi::DARKGRAY), ui::colourOf(bgi::LIGHTGRAY), ui::colourOf(bgi::DARKGRAY),
                        ui::colourOf(bgi::WHITE)};
}

void resetScreenSetup() { colourSchemeTable = {}; }

}  // namespace shell
