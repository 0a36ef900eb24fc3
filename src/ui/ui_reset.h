// The screen toolkit's reset: every global of ui/ back to its program-start value.
#pragma once

namespace ui {

// Screen set-up, menus and the field editor, key waits.
void resetUi();

}  // namespace ui
