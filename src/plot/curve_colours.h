// The colours of the chains' curves in a graph of several chains.
#pragma once

#include <array>
#include <cstdint>

#include "platform/graphics.h"

namespace plot {

constexpr int16_t CURVE_COLOUR_COUNT = 7;
// Colour roles of the shown chains in list order, the k-th taking entry k mod 7.
constexpr std::array<int16_t, CURVE_COLOUR_COUNT> CURVE_COLOURS = {
    bgi::GREEN, bgi::YELLOW, bgi::CYAN, bgi::LIGHTBLUE, bgi::LIGHTRED, bgi::LIGHTMAGENTA, bgi::LIGHTCYAN};

}  // namespace plot
