// Mappings between plot values and screen pixels of a plotting-area Panel (x, width, y, height).
#pragma once

#include <cstdint>

#include "ui/panel.h"

namespace plot {

// x + trunc(width·(v − min)/(max − min)); no clamping to the Panel. Results beyond the 16-bit
// range (or from values that are not finite) are pinned to it.
int16_t toScreenX(const ui::Panel& area, float min, float max, float v);
// y + height − trunc(height·(v − min)/(max − min)): min at the bottom edge, max at the top.
int16_t toScreenY(const ui::Panel& area, float min, float max, float v);

// min + (px − x)·(max − min)/width.
float fromScreenX(const ui::Panel& area, float min, float max, int16_t px);
// min + (y + height − py)·(max − min)/height.
float fromScreenY(const ui::Panel& area, float min, float max, int16_t py);

// A real truncated toward zero into 16 bits, pinned to the 16-bit range; not-a-number gives 0.
int16_t truncToInt16(long double v);

}  // namespace plot
