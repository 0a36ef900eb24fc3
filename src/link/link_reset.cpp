// The link's reset.
#include "link/link_reset.h"

#include "link/circuit_model.h"
#include "link/measuring_unit.h"
#include "link/operating_mode.h"
#include "link/serial_port.h"
#include "link/sound_card_unit.h"

namespace apparatus {

// Brings the link to its starting state by calling its parts' own resets in turn, holding no state
// itself.
void resetLink() {
    resetOperatingMode();
    resetSerialPort();
    resetSoundCardUnit();
    resetSimulation();
    resetMeasuringUnits();
}

}  // namespace apparatus
