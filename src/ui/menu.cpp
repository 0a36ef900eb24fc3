// Menus: a grid of cells with a highlight moved by the arrow keys, editable fields and the field editor.
#include "ui/menu.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bios.h"
#include "platform/graphics.h"
#include "ui/typed_number.h"

namespace ui {

namespace {

// The field editor's cells: one character and NUL each, shown through a one-entry caption list.
std::array<std::array<char, 2>, FIELD_EDITOR_CELLS> editorTexts{};
// Each entry points into editorTexts, so writing a character there changes the caption without
// touching the items.
std::array<const char*, FIELD_EDITOR_CELLS> editorCaptions{};
std::array<MenuItem, FIELD_EDITOR_CELLS> editorItems{};
Panel editorCell{};

Menu initialFieldEditor() {
    for (int i = 0; i < FIELD_EDITOR_CELLS; ++i) {
        editorTexts[i] = {' ', '\0'};
        editorCaptions[i] = editorTexts[i].data();
        // One variant and no handler: the cells are plain captions, and their editing comes from
        // runMenu recognising the editor.
        editorItems[i] = MenuItem{1, 1, &editorCaptions[i], nullptr, nullptr};
    }
    editorCell = Panel{};
    Menu menu{};
    menu.cell = &editorCell;
    menu.items = editorItems.data();
    menu.columns = DEFAULT_FIELD_LENGTH;
    menu.rows = 1;
    return menu;
}

// Compared by address, so a copy of fieldEditor would run as an ordinary menu.
bool isFieldEditor(const Menu& menu) { return &menu == &fieldEditor; }

// The arrow key whose move a handler asked for, 0 for any other result.
int arrowKeyOf(HandlerResult result) {
    switch (result) {
        case HandlerResult::MOVE_UP: return bios::KEY_UP;
        case HandlerResult::MOVE_DOWN: return bios::KEY_DOWN;
        case HandlerResult::MOVE_LEFT: return bios::KEY_LEFT;
        case HandlerResult::MOVE_RIGHT: return bios::KEY_RIGHT;
        default: return 0;
    }
}

// The characters a field may have, whatever a caller set fieldLength to.
int16_t editableLength() {
    // Clamped because the editor arrays have FIELD_EDITOR_CELLS entries: 0 becomes 1 and 40
    // becomes 16.
    if (fieldLength < 1) return 1;
    if (fieldLength > FIELD_EDITOR_CELLS) return FIELD_EDITOR_CELLS;
    return fieldLength;
}

// For a field the first caption is the caller's writable text buffer.
char* fieldBuffer(const MenuItem& item) { return const_cast<char*>(item.captions[0]); }

char& editorChar(int position) { return editorTexts[position - 1][0]; }

void drawEditorCell(int position) { drawMenuCell(fieldEditor, static_cast<int16_t>(position), 1); }

// Runs runMenu a second time, nested, on the field editor. The text is stored before the highlight
// moves, because endFieldEdit finds its field through the menu's current position. When the
// highlight does move, moveHighlight redraws the edited cell; otherwise, as in a one-row menu, the
// last line does.
void openField(Menu& menu, int key) {
    beginFieldEdit(menu, key);
    const MenuOutcome outcome = runMenu(fieldEditor);
    endFieldEdit(menu);
    const int16_t column = menu.currentColumn;
    const int16_t row = menu.currentRow;
    if (outcome == MenuOutcome::FIELD_UP) moveHighlight(menu, bios::KEY_UP);
    if (outcome == MenuOutcome::FIELD_DOWN) moveHighlight(menu, bios::KEY_DOWN);
    // The field editor drew over the cell: show the stored text wherever the highlight is.
    if (menu.currentColumn == column && menu.currentRow == row) drawMenuCell(menu, column, row);
}

}  // namespace

int16_t fieldLength = DEFAULT_FIELD_LENGTH;

// The initialiser saves the old length before the body overwrites it. Nested overrides must end in
// reverse order, as scoped objects do.
FieldLengthOverride::FieldLengthOverride(int16_t length) : outer_(fieldLength) { fieldLength = length; }
FieldLengthOverride::~FieldLengthOverride() { fieldLength = outer_; }

Menu fieldEditor = initialFieldEditor();

void resetMenus() {
    fieldLength = DEFAULT_FIELD_LENGTH;
    fieldEditor = initialFieldEditor();
}

int16_t currentItemIndex(const Menu& menu) {
    // Cells are counted down each column: with 3 rows, column 2, row 1 gives 1 * 3 + 1 - 1 = 3.
    return static_cast<int16_t>((menu.currentColumn - 1) * menu.rows + menu.currentRow - 1);
}

void drawMenuCell(const Menu& menu, int16_t column, int16_t row) {
    // A copy, since the menu's cell is the template from which every position is computed.
    Panel cell = *menu.cell;
    cell.x = static_cast<int16_t>(cell.x + (column - 1) * menu.cell->width);
    cell.y = static_cast<int16_t>(cell.y + (row - 1) * menu.cell->height);
    const MenuItem& item = menu.items[(column - 1) * menu.rows + (row - 1)];
    // Variants count from 1 and captions from 0; a variant of 0 or less falls back to the first
    // caption.
    const int variant = item.currentVariant > 0 ? item.currentVariant - 1 : 0;
    cell.caption = item.captions != nullptr && item.captions[variant] != nullptr ? item.captions[variant] : "";
    if (column == menu.currentColumn && row == menu.currentRow) {
        cell.fillColour = menu.highlightFill;
        cell.textColour = menu.highlightText;
        // The underline of the current character is its cursor.
        if (bgi::textwidth("H") == cell.width) cell.frameColour = menu.highlightText;
    }
    drawPanel(cell);
}

void showMenuHelp(const Menu& menu) {
    if (menu.helpPanel == nullptr) return;
    const MenuItem& item = menu.items[currentItemIndex(menu)];
    if (item.help == nullptr) return;
    Panel help = *menu.helpPanel;
    help.caption = *item.help;
    drawPanel(help);
}

void moveHighlight(Menu& menu, int key) {
    const int step = key == bios::KEY_UP || key == bios::KEY_LEFT ? -1 : 1;
    const int16_t oldColumn = menu.currentColumn;
    const int16_t oldRow = menu.currentRow;
    int column = oldColumn;
    int row = oldRow;
    if (key == bios::KEY_UP || key == bios::KEY_DOWN) {
        row += step;
        // Steps round the end: with 4 rows, row 0 becomes 0 + 4 = 4 and row 5 becomes 5 - 4 = 1.
        if (row < 1 || row > menu.rows) row -= step * menu.rows;
    } else {
        column += step;
        if (column < 1 || column > menu.columns) column -= step * menu.columns;
    }
    menu.currentColumn = static_cast<int16_t>(column);
    menu.currentRow = static_cast<int16_t>(row);
    if (column == oldColumn && row == oldRow) return;
    // The new position is already stored, and drawMenuCell compares against it, so this call draws
    // the old cell in plain colours.
    drawMenuCell(menu, oldColumn, oldRow);
    drawMenuCell(menu, menu.currentColumn, menu.currentRow);
    showMenuHelp(menu);
}

Bounds menuBounds(const Menu& menu) {
    const Panel& cell = *menu.cell;
    return {cell.x, cell.y, static_cast<int16_t>(cell.x + menu.columns * cell.width),
            static_cast<int16_t>(cell.y + menu.rows * cell.height)};
}

void drawBorderAroundMenu(BorderFrame& frame, const Menu& menu) {
    const Bounds b = menuBounds(menu);
    frame.left = b.left;
    frame.top = b.top;
    frame.right = b.right;
    frame.bottom = b.bottom;
    drawBorder(frame);
}

SavedArea saveUnderMenu(const Menu& menu) {
    const Bounds b = menuBounds(menu);
    return saveArea(b.left, b.top, b.right, b.bottom);
}

// Uses the same corner as saveUnderMenu, so the menu's cell must not move between the two calls.
void restoreUnderMenu(const Menu& menu, SavedArea& saved) { restoreArea(menu.cell->x, menu.cell->y, saved); }

MenuOutcome runMenu(Menu& menu) {
    for (int16_t column = 1; column <= menu.columns; ++column)
        for (int16_t row = 1; row <= menu.rows; ++row) drawMenuCell(menu, column, row);
    showMenuHelp(menu);

    const bool editor = isFieldEditor(menu);
    for (;;) {
        const int key = bios::bioskey(0);
        // Looked up again for every key, because the previous one may have moved the highlight.
        MenuItem& item = menu.items[currentItemIndex(menu)];
        // In the editor ESC ends like ENTER: openField stores the edited text in both cases.
        if (key == bios::KEY_ESC) return editor ? MenuOutcome::FIELD_ENDED : MenuOutcome::LEFT;
        if (bios::isPrintableKey(key)) {
            // On an ordinary menu a typed character opens an editable field and is ignored on an
            // entry with variants.
            if (editor)
                editFieldKey(key);
            else if (item.variantCount <= 0)
                openField(menu, key);
        } else if (key == bios::KEY_UP || key == bios::KEY_DOWN) {
            // The editor has one row, so these keys end the edit and are handed to openField,
            // which moves the outer menu's highlight.
            if (editor) return key == bios::KEY_UP ? MenuOutcome::FIELD_UP : MenuOutcome::FIELD_DOWN;
            moveHighlight(menu, key);
        } else if (key == bios::KEY_LEFT || key == bios::KEY_RIGHT) {
            // In the editor the highlight is the character cursor, so it moves and wraps by the
            // same code.
            moveHighlight(menu, key);
        } else if (key == bios::KEY_ENTER) {
            if (editor) return MenuOutcome::FIELD_ENDED;
            if (item.handler == nullptr) continue;
            const HandlerResult result = item.handler();
            if (result == HandlerResult::DONE) return MenuOutcome::DONE;
            if (result == HandlerResult::LEAVE) return MenuOutcome::LEFT;
            // A handler can move the highlight by returning a MOVE_ result; after the remaining
            // results the highlight stays and the help is drawn again.
            if (const int arrow = arrowKeyOf(result); arrow != 0)
                moveHighlight(menu, arrow);
            else
                showMenuHelp(menu);
        } else if (key == bios::KEY_TAB) {
            if (editor || item.variantCount <= 1) continue;
            // Cycles from 1: with 3 variants, 3 goes back to 1.
            item.currentVariant =
                static_cast<int16_t>(item.currentVariant >= item.variantCount ? 1 : item.currentVariant + 1);
            drawMenuCell(menu, menu.currentColumn, menu.currentRow);
        } else if (key == bios::KEY_BACKSPACE || key == bios::KEY_DEL || key == bios::KEY_INS ||
                   key == bios::KEY_HOME || key == bios::KEY_END) {
            if (editor) editFieldKey(key);
        }
    }
}

void beginFieldEdit(const Menu& menu, int key) {
    const int16_t n = editableLength();
    fieldEditor.cell = &editorCell;
    fieldEditor.items = editorItems.data();
    fieldEditor.columns = n;
    fieldEditor.rows = 1;
    fieldEditor.helpPanel = nullptr;
    fieldEditor.currentRow = 1;
    // The typed key fills cell 1, so the cursor starts after it, unless the field has one cell.
    fieldEditor.currentColumn = n >= 2 ? 2 : 1;

    // The width of one "H" is also what drawMenuCell tests before giving the current cell its
    // cursor.
    editorCell.width = static_cast<int16_t>(bgi::textwidth("H"));
    editorCell.height = static_cast<int16_t>(bgi::textheight("H"));
    const Panel& cell = *menu.cell;
    // Centred in the highlighted cell; the halves truncate toward zero.
    editorCell.x = static_cast<int16_t>(cell.x + (menu.currentColumn - 1) * cell.width);
    // With a cell 80 wide and 7 characters of 8, the offset is (80 - 56) / 2 = 12.
    editorCell.x = static_cast<int16_t>(editorCell.x + (cell.width - n * editorCell.width) / 2);
    editorCell.y = static_cast<int16_t>(cell.y + (menu.currentRow - 1) * cell.height);
    editorCell.y = static_cast<int16_t>(editorCell.y + (cell.height - editorCell.height) / 2);
    // Frame and fill match, so an outline stands out just on the current cell, whose frame colour
    // drawMenuCell replaces.
    editorCell.frameColour = menu.highlightFill;
    editorCell.fillColour = menu.highlightFill;
    editorCell.textColour = menu.highlightText;
    editorCell.caption = "";
    fieldEditor.highlightFill = menu.highlightFill;
    fieldEditor.highlightText = menu.highlightText;

    char* text = fieldBuffer(menu.items[currentItemIndex(menu)]);
    // Overwrites the first character in the caller's own buffer and keeps the rest: typing 9 on
    // "123" opens "923".
    text[0] = static_cast<char>(key & 0xFF);
    bool ended = false;
    for (int i = 0; i < FIELD_EDITOR_CELLS; ++i) {
        // The length test comes first, so nothing past n characters is read. Once set, the flag
        // stays set, and bytes after the NUL show as blanks.
        if (i >= n || text[i] == '\0') ended = true;
        editorTexts[i][0] = ended ? ' ' : text[i];
    }
}

void editFieldKey(int key) {
    const int n = fieldEditor.columns;
    const int oldCursor = fieldEditor.currentColumn;
    // Kept so that the last loop redraws just the cells whose character or cursor state changed.
    std::array<char, FIELD_EDITOR_CELLS> before{};
    for (int i = 1; i <= n; ++i) before[i - 1] = editorChar(i);

    int cursor = oldCursor;
    int action = key;
    if (bios::isPrintableKey(key)) {
        editorChar(cursor) = static_cast<char>(key & 0xFF);
        // Typing overwrites, and past the last cell it continues at the first.
        cursor = cursor == n ? 1 : cursor + 1;
        // A typed character is finished here; zero keeps it out of the shifting steps below.
        action = 0;
    } else if (key == bios::KEY_HOME) {
        cursor = 1;
    } else if (key == bios::KEY_END) {
        cursor = n;
    } else if (key == bios::KEY_BACKSPACE) {
        if (cursor > 1) --cursor;
        // Backspace is a step left and then a deletion: in "ABC" with the cursor on C, it moves to
        // B and leaves "AC". In cell 1 there is no step, so it acts as DEL.
        action = bios::KEY_DEL;
    }
    if (action == bios::KEY_DEL) {
        for (int i = cursor; i < n; ++i) editorChar(i) = editorChar(i + 1);
        editorChar(n) = ' ';
    } else if (action == bios::KEY_INS) {
        // Runs from the right so that each character is copied before it is overwritten; the one
        // in the last cell is lost.
        for (int i = n; i > cursor; --i) editorChar(i) = editorChar(i - 1);
        editorChar(cursor) = ' ';
    }
    // Must be stored before the redraw, which takes the highlighted cell from it.
    fieldEditor.currentColumn = static_cast<int16_t>(cursor);

    for (int i = 1; i <= n; ++i)
        if (editorChar(i) != before[i - 1] || (cursor != oldCursor && (i == cursor || i == oldCursor)))
            drawEditorCell(i);
}

// Takes its length from the open editor, not from fieldLength, and needs the highlight still on
// the field that beginFieldEdit opened.
void endFieldEdit(Menu& menu) {
    const int n = fieldEditor.columns;
    MenuItem& item = menu.items[currentItemIndex(menu)];
    char* text = fieldBuffer(item);

    // Leading blanks are dropped and the text ends at its first inner blank.
    int skipped = 0;
    while (skipped < n && editorChar(skipped + 1) == ' ') ++skipped;
    // With 7 cells holding two blanks, "12", a blank, "5" and a blank, skipped is 2 and "12" is
    // stored.
    int length = 0;
    for (int i = skipped + 1; i <= n && editorChar(i) != ' '; ++i) text[length++] = editorChar(i);
    // Reaches at least text[length], so the text is terminated even when all cells were blank, and
    // at most text[n], so the buffer needs n + 1 bytes.
    for (int i = length; i <= n - skipped; ++i) text[i] = '\0';

    const auto bufferSize = static_cast<std::size_t>(n + 1);
    if (item.variantCount == REAL_FIELD) {
        // Text that reads as zero is rewritten as "0"; other numbers keep the form in which they
        // were typed.
        if (readTypedNumber(text) == 0.0) {
            std::memset(text, '\0', bufferSize);
            std::snprintf(text, bufferSize, "%G", 0.0);
        }
    } else if (item.variantCount == INTEGER_FIELD) {
        // atol stops at the first character that does not fit, so "12A" is stored as "12" and an
        // empty field as "0".
        const auto value = static_cast<int16_t>(std::atol(text));
        std::memset(text, '\0', bufferSize);
        std::snprintf(text, bufferSize, "%d", value);
    }
}

}  // namespace ui
