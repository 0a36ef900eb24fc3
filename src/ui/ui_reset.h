// The screen toolkit's reset: every global of ui/ back to its program-start value. The platform's
// state is reset by installing a backend (headless::install), and numeric/ has none.
#pragma once

namespace ui {

// Screen set-up, menus and the field editor, key waits.
void resetUi();

}  // namespace ui
