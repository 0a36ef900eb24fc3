// The measuring unit as the screens see it: one interface for every unit the signals come from
// (the circuit model of Simulation mode, the serial unit and the sound card of Apparatus mode,
// each in a file of its own), and the one in use.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/circuit_kind.h"
#include "link/unit_grid.h"
#include "link/unit_outcomes.h"

namespace apparatus {

// A unit of Apparatus mode gives its generator this long after setting it before it reads.
constexpr unsigned GENERATOR_SETTLE_MS = 100;

// Lines a screen shows for the unit (CP866, lineCount of them), and a line for the standard
// error stream (UTF-8; empty: none).
struct UnitNotice {
    std::array<const char*, 4> lines{};
    int16_t lineCount = 0;
    std::string terminalLine;
};

// How a unit's start went. A unit that is not ready gives the link panel's lines, the reason
// for the screen and the terminal (UTF-8; may be empty), and whether the line that tells which
// BEGIN.CFG named it belongs under the reason.
struct UnitStart {
    bool ready = true;
    UnitNotice failure{};
    std::string reason;
    bool namedByConfiguration = false;
};

// What the frequency screen offers for the unit beyond its frequency.
struct UnitControls {
    bool level = false;        // UP and DOWN step the generator's level (stepLevel), shown under the frequency
    bool calibration = false;  // F2 opens the sound card's calibration screen
};

class MeasuringUnit {
public:
    virtual ~MeasuringUnit() = default;

    // The word that names the unit in BEGIN.CFG's first value, where a device may follow after a
    // colon; empty for a unit that no word names.
    virtual std::string_view word() const { return {}; }
    // The device that the word's colon names (empty: the system's default).
    virtual void useDevice(const std::string& /*device*/) {}

    // The unit is reached over a link that the link start begins at every entry to the main
    // menu, after reading BEGIN.CFG.
    virtual bool hasLink() const { return true; }
    // The link panel's lines while the unit begins, when it has lines of its own (lineCount 0:
    // the link start's).
    virtual UnitNotice connecting() const { return {}; }
    // Begins the unit at the link start: the serial unit greeted, the sound card opened.
    virtual UnitStart begin() { return {}; }
    // Lines the link panel shows for a few seconds once the unit has begun (lineCount 0: none).
    virtual UnitNotice startNotice() const { return {}; }
    // Lets go of what it holds while another unit works.
    virtual void rest() {}

    // The generator follows every step of the frequency screen; false when the unit could not
    // be told.
    virtual bool setGenerator(float hertz) = 0;
    // One reading at the generator frequency of a circuit of the kind: the two inputs on the
    // unit's grid, in volts, as the experiment keeps them. On a failure both stay as they were
    // and readingNotice says why.
    virtual SignalsOutcome measure(int16_t frequencyHz, CircuitKind kind, Samples& input, Samples& output) = 0;
    // What the student is told when the last reading (or calibration) failed.
    virtual UnitNotice readingNotice() { return {}; }

    // What the frequency screen offers beyond the frequency, and the generator's level in
    // decibels of full scale.
    virtual UnitControls controls() const { return {}; }
    virtual int levelDb() const { return 0; }
    // Moves the level by steps; false when it was at its limit.
    virtual bool stepLevel(int /*steps*/) { return false; }
    // The wiring a circuit of the kind needs, for a line of the frequency screen (CP866); nullptr
    // when input 1 and input 2 say it all.
    virtual const char* wiring(CircuitKind /*kind*/) const { return nullptr; }
};

// The unit in use: the circuit model in Simulation mode, else the unit of Apparatus mode chosen
// below (the first the program carries, the serial unit on the desktop, until another is chosen).
MeasuringUnit& measuringUnit();
// Chooses the unit of Apparatus mode that the word names (in any case), with the device after
// its colon; false, and nothing changed, when no unit has the word.
bool chooseUnitNamed(std::string_view word, const std::string& device = "");
// The program carries a unit of Apparatus mode: false for the web's Simulation page, whose link
// start then reads no BEGIN.CFG (and whose code has none of it).
bool carriesApparatusUnits();
// Chooses the serial unit, which a port value names (where the program carries it).
void chooseSerialUnit();
// Begins the unit in use at the link start, once every other unit has let go of what it holds.
UnitStart beginUnit();

// The first unit the program carries chosen, with no device named (each unit's own state is
// reset by its file's reset).
void resetMeasuringUnits();

}  // namespace apparatus
