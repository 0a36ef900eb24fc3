// The screen toolkit's reset.
#include "ui/ui_reset.h"

#include "ui/key_wait.h"
#include "ui/line_input.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace ui {

void resetUi() {
    resetScreen();
    resetMenus();
    resetKeyWaits();
    resetLineInput();
}

}  // namespace ui
