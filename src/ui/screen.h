// Screen set-up shared by every screen: metrics, colour roles, the hint line and frame colours.
#pragma once

#include <array>
#include <cstdint>

#include "ui/panel_types.h"

namespace ui {

// Measured once at start-up; every layout is an integer formula of these.
struct ScreenMetrics {
    int16_t width = 0;        // largest x coordinate
    int16_t height = 0;       // largest y coordinate
    int16_t colourCount = 0;  // device colours
    int16_t textFont = 0;     // font of Panels, menus and prompts
    int16_t textSize = 0;
    int16_t charWidth = 0;   // textwidth of "M" at start-up
    int16_t charHeight = 0;  // textheight of "M" at start-up
    int16_t driver = 0;
    int16_t mode = 0;
};

// Written by setUpScreen; textFont/textSize also by setTextStyle.
extern ScreenMetrics screen;

// The text style of Panels, menus and prompts from now on (screens that switch styles).
void setTextStyle(int16_t font, int16_t size);

// Device colour of each of the 16 colour roles; filled by setUpScreen.
using ColourScheme = std::array<int16_t, 16>;
// The whole program reaches the scheme through this pointer; set by setUpScreen.
extern const ColourScheme* colourScheme;
// Shorthand: the device colour of a role (bgi::LIGHTGRAY ...).
inline int16_t colourOf(int role) { return (*colourScheme)[role]; }

// A Panel laid out at the given geometry in the device colours of three roles.
Panel rolePanel(int x, int width, int y, int height, int frameRole, int fillRole, int textRole,
                const char* caption = "");

// Key hints along the bottom edge; set by setUpScreen, caption written by menus and showHint.
extern Panel hintLine;

// Puts the caption into the hint line and draws it.
void showHint(const char* caption);

// The heading of a screen: the text centred at (width/2, 2 character heights) in DEFAULT_FONT of
// the size, LIGHTGRAY with a DARKGRAY shadow.
void drawScreenHeading(int16_t size, const char* text);

// Ring colours of every BorderFrame, inside out; set by setUpScreen.
extern std::array<int16_t, 4> frameColours;

// The frame of every dialog: one ring per frame colour, its bounds still to be set from the
// Panel it surrounds.
BorderFrame dialogFrame();

// In the graphics mode just entered: fills the size, colour count, driver and mode, chooses the
// start-up text style, measures the character cell and fills the colour scheme, the hint line
// and the frame colours, in this order (the last two read the scheme).
void setUpScreen(int16_t driver, int16_t mode);

// Puts the metrics, the scheme pointer (at an identity scheme), the HintLine and FrameColours
// back to their start state (for tests).
void resetScreen();

}  // namespace ui
