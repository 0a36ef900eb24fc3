// The measuring units the program knows, and the one in use. Built into each program's own start
// (with its operating mode's start value): a program may leave units out.
#include "link/measuring_unit.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <string_view>

#include "link/operating_mode.h"

// Every unit of Apparatus mode, one line each: the function of the unit's own file that gives
// it. BEGIN.CFG chooses a unit by its word; the first line is the unit a port value names.
#define APPARATUS_UNITS(UNIT) \
    UNIT(serialUnit)          \
    UNIT(soundCardUnit)

// The units a program leaves out, by their functions' names (the web's pages: a page has no
// serial port, and only the Apparatus page carries the sound card). A unit left out is not
// linked into the program at all.
#ifndef LEFT_OUT_UNITS
#define LEFT_OUT_UNITS ""
#endif

namespace apparatus {

// Simulation mode's unit, and those of Apparatus mode (in their files).
MeasuringUnit& circuitModelUnit();
#define DECLARE_UNIT(unit) MeasuringUnit& unit();
APPARATUS_UNITS(DECLARE_UNIT)
#undef DECLARE_UNIT

namespace {

using UnitOf = MeasuringUnit& (*)();

// Whether the program's list of units left out names this one, as a word of its own.
constexpr bool leftOut(std::string_view unit) {
    constexpr std::string_view list = LEFT_OUT_UNITS;
    for (std::size_t at = list.find(unit); at != std::string_view::npos; at = list.find(unit, at + 1)) {
        const std::size_t end = at + unit.size();
        if ((at == 0 || list[at - 1] == ' ') && (end == list.size() || list[end] == ' ')) return true;
    }
    return false;
}

// The units the program carries; a unit left out is a null here, so that nothing refers to it.
#define COUNT_UNIT(unit) +1
#define LIST_UNIT(unit) leftOut(#unit) ? nullptr : unit,
#define CARRIED_UNIT(unit) !leftOut(#unit),
constexpr std::array<UnitOf, 0 APPARATUS_UNITS(COUNT_UNIT)> UNITS = {APPARATUS_UNITS(LIST_UNIT)};
constexpr std::array<bool, UNITS.size()> CARRIED = {APPARATUS_UNITS(CARRIED_UNIT)};
#undef CARRIED_UNIT
#undef LIST_UNIT
#undef COUNT_UNIT

constexpr std::size_t NONE = UNITS.size();
constexpr std::size_t firstCarried() {
    for (std::size_t i = 0; i < CARRIED.size(); ++i)
        if (CARRIED[i]) return i;
    return NONE;
}
constexpr std::size_t FIRST_CARRIED = firstCarried();

// The unit of Apparatus mode, as its place in the list (NONE in a program that carries none).
std::size_t chosen = FIRST_CARRIED;

bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Only the chosen unit keeps a device: a unit chosen again later is given its own anew.
void choose(std::size_t unit, const std::string& device) {
    for (std::size_t i = 0; i < UNITS.size(); ++i)
        if (UNITS[i]) UNITS[i]().useDevice(i == unit ? device : std::string());
    chosen = unit;
}

}  // namespace

bool carriesApparatusUnits() { return FIRST_CARRIED != NONE; }

// A program without a unit of Apparatus mode never leaves Simulation (its link start reads no
// BEGIN.CFG); were it to, the circuit model would go on.
MeasuringUnit& measuringUnit() { return simulating() || chosen == NONE ? circuitModelUnit() : UNITS[chosen](); }

bool chooseUnitNamed(std::string_view word, const std::string& device) {
    if (word.empty()) return false;
    for (std::size_t i = 0; i < UNITS.size(); ++i) {
        if (!UNITS[i] || !sameWord(UNITS[i]().word(), word)) continue;
        choose(i, device);
        return true;
    }
    return false;
}

void chooseSerialUnit() {
    if (UNITS[0]) choose(0, "");
}

UnitStart beginUnit() {
    MeasuringUnit& unit = measuringUnit();
    for (const UnitOf other : UNITS)
        if (other && &other() != &unit) other().rest();
    return unit.begin();
}

void resetMeasuringUnits() { choose(FIRST_CARRIED, ""); }

}  // namespace apparatus
