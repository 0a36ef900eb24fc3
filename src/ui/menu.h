// Menus: a grid of cells with a highlight moved by the arrow keys, editable fields and the field editor.
#pragma once

#include <cstdint>

#include "ui/menu_outcome.h"
#include "ui/panel.h"

namespace ui {

// Called by ENTER with the menu still on the screen; its result tells the menu what to do.
using MenuHandler = HandlerResult (*)();

// Value kinds of an editable entry (variantCount 0 or less; any other such value is a text field).
constexpr int16_t REAL_FIELD = -2;
constexpr int16_t INTEGER_FIELD = -1;
constexpr int16_t TEXT_FIELD = 0;

struct MenuItem {
    int16_t variantCount = 1;               // 1 or more: caption variants; 0 or less: an editable field
    int16_t currentVariant = 1;             // from 1
    const char* const* captions = nullptr;  // CP866; for a field captions[0] is its writable text buffer
    const char* const* help = nullptr;      // help text shown in the help Panel, or null
    MenuHandler handler = nullptr;
};

struct Menu {
    const Panel* cell = nullptr;  // cell (1, 1) and the size and plain colours of every cell
    MenuItem* items = nullptr;    // column-major: items[(column - 1) * rows + row - 1]
    int16_t columns = 1;
    int16_t rows = 1;
    int16_t currentColumn = 1;  // from 1
    int16_t currentRow = 1;     // from 1
    int16_t highlightFill = 0;
    int16_t highlightText = 0;
    const Panel* helpPanel = nullptr;  // null: no help line
};

// Cells of the field editor: the longest field that can be edited.
constexpr int16_t FIELD_EDITOR_CELLS = 16;
// Length of the fields of the program's forms, whose buffers hold 8 bytes.
constexpr int16_t DEFAULT_FIELD_LENGTH = 7;

// Characters of the field being edited, 1 to FIELD_EDITOR_CELLS; written by resetMenus and by
// FieldLengthOverride, which a screen that edits longer fields holds while its menu runs.
extern int16_t fieldLength;

// Sets fieldLength for as long as it lives, then gives back the length it found (so that
// overrides nest).
class FieldLengthOverride {
public:
    explicit FieldLengthOverride(int16_t length);
    ~FieldLengthOverride();
    FieldLengthOverride(const FieldLengthOverride&) = delete;
    FieldLengthOverride& operator=(const FieldLengthOverride&) = delete;

private:
    int16_t outer_;
};
// The one-row menu of single-character cells through which every field is edited; written by
// beginFieldEdit and runMenu.
extern Menu fieldEditor;

// Puts fieldLength and the field editor back to their start state (for tests).
void resetMenus();

// Draws the menu and handles keys until it ends: LEFT after ESC or a handler's LEAVE, DONE after
// a handler's DONE; on the field editor FIELD_ENDED after ENTER or ESC, FIELD_UP or FIELD_DOWN.
MenuOutcome runMenu(Menu& menu);
// Draws cell (column, row), highlighted when it is the current one.
void drawMenuCell(const Menu& menu, int16_t column, int16_t row);
// Draws the help text of the highlighted entry into a copy of the help Panel, if both exist.
void showMenuHelp(const Menu& menu);
// Moves the highlight one step for an arrow key, wrapping at the ends, and redraws what changed.
void moveHighlight(Menu& menu, int key);
int16_t currentItemIndex(const Menu& menu);
// The rectangle of all cells: cell x, y to x + columns * width, y + rows * height.
Bounds menuBounds(const Menu& menu);
// Sets the frame's rectangle to the menu's bounds and draws it.
void drawBorderAroundMenu(BorderFrame& frame, const Menu& menu);
SavedArea saveUnderMenu(const Menu& menu);
void restoreUnderMenu(const Menu& menu, SavedArea& saved);

// Opens the highlighted field of the menu with the typed key in its first character.
void beginFieldEdit(const Menu& menu, int key);
// Handles one editing key in the open field editor.
void editFieldKey(int key);
// Stores the edited text into the highlighted field: trimmed, and converted for number fields.
void endFieldEdit(Menu& menu);

}  // namespace ui
