// Value-to-pixel mappings.
#include "plot/mapping.h"

#include <algorithm>
#include <cmath>

#include "plot/extended.h"

namespace plot {

int16_t truncToInt16(long double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int16_t>(std::clamp(std::trunc(v), Extended(INT16_MIN), Extended(INT16_MAX)));
}

namespace {

// The quotient is formed first, then scaled by the extent, as the pixel rounding depends on it.
Extended fraction(float min, float max, float v) { return (Extended(v) - min) / (Extended(max) - min); }

// A scaled fraction truncated toward zero; not-a-number stands for no offset.
Extended offset(int extent, Extended q) {
    const Extended d = std::trunc(extent * q);
    return std::isnan(d) ? 0 : d;
}

}  // namespace

int16_t toScreenX(const ui::Panel& area, float min, float max, float v) {
    return truncToInt16(area.x + offset(area.width, fraction(min, max, v)));
}

int16_t toScreenY(const ui::Panel& area, float min, float max, float v) {
    return truncToInt16(area.y + area.height - offset(area.height, fraction(min, max, v)));
}

float fromScreenX(const ui::Panel& area, float min, float max, int16_t px) {
    return static_cast<float>(min + (px - area.x) * (Extended(max) - min) / area.width);
}

float fromScreenY(const ui::Panel& area, float min, float max, int16_t py) {
    return static_cast<float>(min + (area.y + area.height - py) * (Extended(max) - min) / area.height);
}

}  // namespace plot
