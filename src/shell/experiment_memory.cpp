// Clearing the experiment memory at program end and from the exit dialog.
#include "shell/experiment_memory.h"

#include "experiment/signals.h"

namespace shell {

void resetExperimentMemory() { experiment::resetExperimentCounters(); }

}  // namespace shell
