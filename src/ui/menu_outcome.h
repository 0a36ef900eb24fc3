// What a menu entry's handler tells its menu, and how a menu ended: the words every screen that
// runs a menu or serves as an entry's handler speaks.
#pragma once

#include <cstdint>

namespace ui {

// The result of a handler, called by ENTER with its menu still on the screen.
enum class HandlerResult : uint8_t {
    DONE,          // its screen has ended: runMenu returns MenuOutcome::DONE (the caller redraws)
    NOTHING_DONE,  // the menu goes on with its help line drawn again
    LEAVE,         // runMenu returns MenuOutcome::LEFT
    MOVE_UP,       // the highlight moves as for that arrow key and the menu goes on
    MOVE_DOWN,
    MOVE_LEFT,
    MOVE_RIGHT,
};

// How runMenu ended.
enum class MenuOutcome : uint8_t {
    DONE,         // a handler's DONE
    LEFT,         // ESC, or a handler's LEAVE
    FIELD_ENDED,  // the field editor: ENTER or ESC, the text stays as typed
    FIELD_UP,     // the field editor: UP or DOWN, which end the edit and move the menu's highlight
    FIELD_DOWN,
};

}  // namespace ui
