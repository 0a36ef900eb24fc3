// The results' reset: every global of results/ and of the layers below it back to its
// program-start value.
#pragma once

namespace results {

// The screen toolkit (ui::resetUi), then the results table emptied and the autosave stopped.
void resetResults();

}  // namespace results
