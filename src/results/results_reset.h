// The results' reset: every global of results/ back to its program-start value.
#pragma once

namespace results {

// The results table emptied and the autosave stopped.
void resetResults();

}  // namespace results
