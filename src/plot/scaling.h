// Automatic axis scales: tick steps of 0.2, 0.5, 1 or 2 times a power of ten, widened until the
// labels fit, and the number of decimals a step's labels need.
#pragma once

#include <cstdint>

#include "ui/panel.h"

namespace plot {

// A real split into mantissa and decimal exponent as "%.4e" prints it.
struct Decimal {
    float mantissa = 0.0f;
    int16_t exponent = 0;
};
Decimal splitDecimal(float value);

// 10^e by repeated multiplication or division in single precision.
float powerOfTen(int16_t e);
// The tick step for a range of mantissa m and exponent e.
float niceStep(float m, int16_t e);
// A tick value on the grid of step near min (see the axis rules).
float firstTick(float step, float min);
// Estimated number of steps from first to max, at least 1.
int16_t tickCount(float first, float step, float max);
// Whether count labels fit along the Panel, measured in the screen's text style.
bool labelsFitX(const ui::Panel& panel, int16_t count);
bool labelsFitY(const ui::Panel& panel, int16_t count);
// The next step of the 1-2-5 sequence.
float enlargeStep(float step);

// Chooses first, step and count for the range min..max, measured against the Panel (callers
// pass the outer Panel of the frame). A max not above min becomes min + 1; a range that is not
// finite is first brought to one that is (min 0, max min + 1).
void autoScaleX(const ui::Panel& panel, float& min, float& max, float& first, float& step, int16_t& count);
void autoScaleY(const ui::Panel& panel, float& min, float& max, float& first, float& step, int16_t& count);

// Rewrites the precision digit (third character) of a "%.0f" format for the step: 0 for steps
// of 1 or more, otherwise the number of decimals the step needs, at most 5.
void chooseDecimals(float step, char* format);

}  // namespace plot
