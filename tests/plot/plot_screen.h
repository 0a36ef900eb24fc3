// A VGA screen with the metrics of DEFAULT_FONT size 1 and the measurement result layout, for
// the plot tests and the plot fuzz target alike.
#pragma once

#include <cstdint>

#include "platform/graphics.h"
#include "ui/panel.h"
#include "ui/screen.h"

namespace plot_test {

// After the graphics mode is entered: the size and a character cell of DEFAULT_FONT size 1.
inline void setUpPlotScreen() {
    ui::screen.width = static_cast<int16_t>(bgi::getmaxx());
    ui::screen.height = static_cast<int16_t>(bgi::getmaxy());
    ui::screen.textFont = bgi::DEFAULT_FONT;
    ui::screen.textSize = 1;
    bgi::settextstyle(bgi::DEFAULT_FONT, bgi::HORIZ_DIR, 1);
    ui::screen.charWidth = static_cast<int16_t>(bgi::textwidth("M"));
    ui::screen.charHeight = static_cast<int16_t>(bgi::textheight("M"));
}

// The measurement result layout's outer frame, narrowed and lowered by the given pixels.
inline ui::Panel outerPanel(int narrower = 0, int lower = 0) {
    const ui::ScreenMetrics& s = ui::screen;
    return {s.charWidth,
            static_cast<int16_t>(s.width - 2 * s.charWidth - narrower),
            static_cast<int16_t>(s.height / 8),
            static_cast<int16_t>(s.height * 3 / 4 - lower),
            bgi::LIGHTGRAY,
            bgi::LIGHTGRAY,
            bgi::BLACK,
            ""};
}

// The plotting area inside an outer frame of that layout.
inline ui::Panel areaPanel(const ui::Panel& o) {
    const ui::ScreenMetrics& s = ui::screen;
    return {static_cast<int16_t>(o.x + s.charWidth * 11 / 2),
            static_cast<int16_t>(o.width - 7 * s.charWidth),
            static_cast<int16_t>(o.y + s.charHeight),
            static_cast<int16_t>(o.height - 4 * s.charHeight),
            bgi::WHITE,
            bgi::DARKGRAY,
            bgi::BLACK,
            ""};
}

}  // namespace plot_test
