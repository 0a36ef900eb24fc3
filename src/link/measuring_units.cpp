// The measuring units the program knows, and the one in use.
#include "link/measuring_unit.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

#include "link/operating_mode.h"

// Every unit of Apparatus mode, one line each: the function of the unit's own file that gives
// it. BEGIN.CFG chooses a unit by its word; the first line is the unit a port value names.
#define APPARATUS_UNITS(UNIT) \
    UNIT(serialUnit)          \
    UNIT(soundCardUnit)

namespace apparatus {

// Simulation mode's unit, and those of Apparatus mode (in their files).
MeasuringUnit& circuitModelUnit();
#define DECLARE_UNIT(unit) MeasuringUnit& unit();
APPARATUS_UNITS(DECLARE_UNIT)
#undef DECLARE_UNIT

namespace {

using UnitOf = MeasuringUnit& (*)();
#define LIST_UNIT(unit) unit,
constexpr UnitOf APPARATUS_UNIT_LIST[] = {APPARATUS_UNITS(LIST_UNIT)};
#undef LIST_UNIT

// The unit of Apparatus mode, as its place in the list.
std::size_t chosen = 0;

bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Only the chosen unit keeps a device: a unit chosen again later is given its own anew.
void choose(std::size_t unit, const std::string& device) {
    for (std::size_t i = 0; i < std::size(APPARATUS_UNIT_LIST); ++i)
        APPARATUS_UNIT_LIST[i]().useDevice(i == unit ? device : std::string());
    chosen = unit;
}

}  // namespace

MeasuringUnit& measuringUnit() { return simulating() ? circuitModelUnit() : APPARATUS_UNIT_LIST[chosen](); }

bool chooseUnitNamed(std::string_view word, const std::string& device) {
    if (word.empty()) return false;
    for (std::size_t i = 0; i < std::size(APPARATUS_UNIT_LIST); ++i) {
        if (!sameWord(APPARATUS_UNIT_LIST[i]().word(), word)) continue;
        choose(i, device);
        return true;
    }
    return false;
}

void chooseSerialUnit() { choose(0, ""); }

UnitStart beginUnit() {
    MeasuringUnit& unit = measuringUnit();
    for (const UnitOf other : APPARATUS_UNIT_LIST)
        if (&other() != &unit) other().rest();
    return unit.begin();
}

void resetMeasuringUnits() { chooseSerialUnit(); }

}  // namespace apparatus
