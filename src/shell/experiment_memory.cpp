// Clearing the experiment memory at program end and from the exit dialog.
#include "shell/experiment_memory.h"

namespace shell {

void resetExperimentMemory() {
    // The signal set of the experiment subsystem holds the counters; linked in when it exists.
}

}  // namespace shell
