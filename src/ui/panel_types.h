// The records that screens lay out: Panels, bevelled frames and rectangle bounds.
#pragma once

#include <cstdint>

namespace ui {

// A filled rectangle with an outline and a centred caption; both edges belong to it.
struct Panel {
    int16_t x = 0;
    int16_t width = 0;
    int16_t y = 0;
    int16_t height = 0;
    int16_t frameColour = 0;
    int16_t fillColour = 0;
    int16_t textColour = 0;
    const char* caption = "";  // CP866
};

// Rings drawn outside a rectangle, innermost first.
struct BorderFrame {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
    int16_t lineCount = 0;
    const int16_t* colours = nullptr;
};

struct Bounds {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
};

}  // namespace ui
