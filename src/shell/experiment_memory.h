// Clearing the experiment memory: the experiment count and the fresh-data flag.
#pragma once

namespace shell {

// Sets experimentCount and freshData of the signal set to 0; signals and results stay.
void resetExperimentMemory();

}  // namespace shell
