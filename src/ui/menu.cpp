// Menus: a grid of cells with a highlight moved by the arrow keys, editable fields and the field editor.
#include "ui/menu.h"

namespace ui {

int16_t fieldLength = DEFAULT_FIELD_LENGTH;
Menu fieldEditor{};

void resetMenus() {
    fieldLength = DEFAULT_FIELD_LENGTH;
    fieldEditor = Menu{};
}

}  // namespace ui
