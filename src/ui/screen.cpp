// Screen set-up shared by every screen: the globals and the set-up that fills them.
#include "ui/screen.h"

#include "platform/graphics.h"
#include "ui/panel.h"

namespace ui {

namespace {

// Until setUpScreen points elsewhere, every role is its own colour.
constexpr ColourScheme IDENTITY_SCHEME = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The array behind colourScheme once set up. On CGA three roles stay 0 and draw in the background colour.
ColourScheme colourSchemeTable{};

// Device colour of each role on the four-colour CGA palettes.
constexpr ColourScheme CGA_COLOURS = {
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

int16_t startUpTextSize(int driver, int mode) {
    switch (driver) {
        case bgi::CGA: return 4;
        case bgi::EGA: return mode == bgi::EGAHI ? 5 : 4;
        default: return mode == bgi::VGAHI ? 6 : 5;
    }
}

void fillColourScheme() {
    colourSchemeTable = {};
    if (screen.driver == bgi::CGA) {
        colourSchemeTable = CGA_COLOURS;
    } else {
        for (int role = 0; role < screen.colourCount && role < int(colourSchemeTable.size()); ++role)
            colourSchemeTable[role] = static_cast<int16_t>(role);
    }
    colourScheme = &colourSchemeTable;
}

}  // namespace

ScreenMetrics screen{};
const ColourScheme* colourScheme = &IDENTITY_SCHEME;
Panel hintLine{0, 0, 0, 0, 0, 0, 0, " "};

void setTextStyle(int16_t font, int16_t size) {
    screen.textFont = font;
    screen.textSize = size;
}

void showHint(const char* caption) {
    hintLine.caption = caption;
    drawPanel(hintLine);
}

void drawScreenHeading(int16_t size, const char* text) {
    drawShadowedText(static_cast<int16_t>(screen.width / 2), static_cast<int16_t>(screen.charHeight * 2),
                     bgi::DEFAULT_FONT, size, colourOf(bgi::LIGHTGRAY), colourOf(bgi::DARKGRAY), text);
}
std::array<int16_t, 4> frameColours{};

void resetScreen() {
    screen = ScreenMetrics{};
    colourScheme = &IDENTITY_SCHEME;
    hintLine = Panel{0, 0, 0, 0, 0, 0, 0, " "};
    frameColours = {};
    colourSchemeTable = {};
}

void setUpScreen(int16_t driver, int16_t mode) {
    ScreenMetrics& s = screen;
    s.colourCount = static_cast<int16_t>(bgi::getmaxcolor() + 1);
    s.width = static_cast<int16_t>(bgi::getmaxx());
    s.height = static_cast<int16_t>(bgi::getmaxy());
    s.driver = driver;
    s.mode = mode;
    s.textFont = bgi::SMALL_FONT;
    s.textSize = startUpTextSize(s.driver, s.mode);
    bgi::settextstyle(s.textFont, bgi::HORIZ_DIR, s.textSize);
    s.charWidth = static_cast<int16_t>(bgi::textwidth("M"));
    s.charHeight = static_cast<int16_t>(bgi::textheight("M"));

    fillColourScheme();

    hintLine.x = 0;
    hintLine.width = s.width;
    hintLine.y = static_cast<int16_t>(s.height - s.charHeight * 3 / 2);
    hintLine.height = static_cast<int16_t>(s.charHeight * 3 / 2);
    hintLine.frameColour = colourOf(bgi::LIGHTGRAY);
    hintLine.fillColour = colourOf(bgi::LIGHTGRAY);
    hintLine.textColour = colourOf(bgi::BLUE);
    hintLine.caption = " ";

    frameColours = {colourOf(bgi::DARKGRAY), colourOf(bgi::LIGHTGRAY), colourOf(bgi::DARKGRAY), colourOf(bgi::WHITE)};
}

BorderFrame dialogFrame() {
    BorderFrame frame;
    frame.lineCount = static_cast<int16_t>(frameColours.size());
    frame.colours = frameColours.data();
    return frame;
}

Panel rolePanel(int x, int width, int y, int height, int frameRole, int fillRole, int textRole, const char* caption) {
    Panel panel;
    panel.x = static_cast<int16_t>(x);
    panel.width = static_cast<int16_t>(width);
    panel.y = static_cast<int16_t>(y);
    panel.height = static_cast<int16_t>(height);
    panel.frameColour = colourOf(frameRole);
    panel.fillColour = colourOf(fillRole);
    panel.textColour = colourOf(textRole);
    panel.caption = caption;
    return panel;
}

}  // namespace ui
