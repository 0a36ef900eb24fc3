// Screen set-up shared by every screen: the globals that setUpScreen fills.
#include "ui/screen.h"

namespace ui {

namespace {

// Until setUpScreen points elsewhere, every role is its own colour.
constexpr ColourScheme IDENTITY_SCHEME = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

ScreenMetrics screen{};
const ColourScheme* colourScheme = &IDENTITY_SCHEME;
Panel hintLine{0, 0, 0, 0, 0, 0, 0, " "};
std::array<int16_t, 4> frameColours{};

void resetScreen() {
    screen = ScreenMetrics{};
    colourScheme = &IDENTITY_SCHEME;
    hintLine = Panel{0, 0, 0, 0, 0, 0, 0, " "};
    frameColours = {};
}

Panel rolePanel(int x, int width, int y, int height, int frameRole, int fillRole, int textRole,
                const char* caption) {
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
