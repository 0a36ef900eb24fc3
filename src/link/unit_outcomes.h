// How a measuring unit's work went: a reading's outcome, and why the sound card could not
// measure.
#pragma once

#include <cstdint>

namespace apparatus {

enum class SignalsOutcome : uint8_t {
    READ,
    TIMED_OUT,   // the serial unit's block (or a command) did not get through in time
    CARD_FAULT,  // the sound card could not measure (lastCardFault says why)
};

// Why a reading of the sound card failed.
enum class CardReadFault : uint8_t {
    NONE,
    NOT_OPEN,       // no card could be opened (again)
    LOST,           // the card went away, or the sound server moved its capture to another device
    TIMED_OUT,      // the capture did not deliver in time
    CLIPPED,        // an input beyond full scale
    SILENT,         // an input hears nothing (see faultyInput)
    NOT_GENERATOR,  // input 1 does not carry the card's generator (another device, wiring, a slow path)
    WRONG_LEVEL,    // input 1 reads another level than the calibration found for the generator
    UNSTEADY,       // the signals changed during the capture
};

}  // namespace apparatus
