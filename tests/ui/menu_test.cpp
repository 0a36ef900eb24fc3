// Menus on a VGA screen: highlight movement, keys, handler results and the field editor.
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "platform/bios.h"
#include "platform/cp866.h"
#include "ui/menu.h"
#include "ui_fixture.h"

namespace {

using uitest::UiTest;

// Drives a menu of four entries through scripted keys and checks the highlight, the drawn texts,
// the pixels and the outcome. The entries share one handler, which counts its calls and answers
// with whatever the test put into the variable here. Keys are queued before runMenu, normally with
// an ESC at the end to leave the menu. The field tests turn entries into edit fields and work on
// the shared ui::fieldEditor, either directly or through runMenu, and then read the text stored in
// the entry's buffer. The frame test checks what is saved and restored under the menu.
ui::HandlerResult handlerResult = ui::HandlerResult::DONE;
int handlerCalls = 0;
// Takes no arguments, so a test sets its answer and reads its call count through the two variables
// above.
ui::HandlerResult countingHandler() {
    ++handlerCalls;
    return handlerResult;
}

// The menu points to cell and items, and the items point into captions and helps. All of them are
// members, so the pointers hold for the whole test, and a change to an item or to the cell is seen
// by the menu at once.
class MenuTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // These variables outlive a single test, so each one starts by putting them back.
        handlerResult = ui::HandlerResult::DONE;
        handlerCalls = 0;
        // Given as x, width, y, height: the first cell starts at (240, 192), and row r at 192 + (r
        // - 1) * 15, so row 2 starts at 207.
        cell = ui::Panel{240, 160, 192, 15, bgi::LIGHTGRAY, bgi::LIGHTGRAY, bgi::BLACK, ""};
        for (int i = 0; i < 4; ++i) {
            // One caption variant, and the first is current: variants are numbered from 1, not 0.
            items[i] = ui::MenuItem{1, 1, &captions[i], &helps[i], countingHandler};
        }
        // One column of four rows with the highlight on column 1, row 1; both positions count from
        // 1. LIGHTBLUE is the fill of the highlighted cell.
        menu = ui::Menu{&cell, items.data(), 1, 4, 1, 1, bgi::LIGHTBLUE, bgi::BLACK, &ui::hintLine};
    }

    // Entries whose caption was drawn since the logs were cleared.
    static int timesDrawn(const char* text) {
        int n = 0;
        // Whole entries are compared, so "one" does not count the drawing of "help one".
        for (const auto& entry : headless::textLog()) n += entry.text == text ? 1 : 0;
        return n;
    }

    ui::Panel cell{};
    std::array<const char*, 4> captions = {"one", "two", "three", "four"};
    std::array<const char*, 4> helps = {"help one", "help two", "help three", "help four"};
    std::array<ui::MenuItem, 4> items{};
    ui::Menu menu{};
};

TEST_F(MenuTest, HighlightWrapsAroundAtBothEndsOfTheColumn) {
    // From the last row DOWN wraps to the first. The cell that was left and the cell reached are
    // each drawn once, and the help follows the new entry.
    menu.currentRow = 4;
    ui::moveHighlight(menu, bios::KEY_DOWN);
    EXPECT_EQ(menu.currentRow, 1);
    EXPECT_EQ(timesDrawn("four"), 1);
    EXPECT_EQ(timesDrawn("one"), 1);
    EXPECT_EQ(timesDrawn("help one"), 1);
    ui::moveHighlight(menu, bios::KEY_UP);
    EXPECT_EQ(menu.currentRow, 4);

    headless::clearLogs();
    // With a single column there is nowhere to go sideways, so the highlight stays and nothing is
    // drawn again.
    ui::moveHighlight(menu, bios::KEY_LEFT);
    ui::moveHighlight(menu, bios::KEY_RIGHT);
    EXPECT_EQ(menu.currentRow, 4);
    EXPECT_EQ(menu.currentColumn, 1);
    EXPECT_TRUE(headless::textLog().empty());
}

TEST_F(MenuTest, ColumnsWrapAndItemsAreColumnMajor) {
    menu.columns = 2;
    menu.rows = 2;
    ui::moveHighlight(menu, bios::KEY_LEFT);
    EXPECT_EQ(menu.currentColumn, 2);
    // The index is (column - 1) * rows + (row - 1): column 2, row 1 of this 2 by 2 menu gives 2,
    // and row 2 below it gives 3.
    EXPECT_EQ(ui::currentItemIndex(menu), 2);
    ui::moveHighlight(menu, bios::KEY_DOWN);
    EXPECT_EQ(ui::currentItemIndex(menu), 3);
    ui::moveHighlight(menu, bios::KEY_RIGHT);
    EXPECT_EQ(menu.currentColumn, 1);

    const ui::Bounds b = ui::menuBounds(menu);
    EXPECT_EQ(b.left, 240);
    EXPECT_EQ(b.top, 192);
    EXPECT_EQ(b.right, 240 + 2 * 160);
    EXPECT_EQ(b.bottom, 192 + 2 * 15);
}

TEST_F(MenuTest, HighlightedCellAndHelpLineAreDrawnInTheirColours) {
    menu.currentRow = 2;
    ui::drawMenuCell(menu, 1, 2);
    ui::drawMenuCell(menu, 1, 3);
    // Neighbouring cells share their edge line.
    EXPECT_EQ(headless::pixel(250, 192 + 15 + 5), bgi::LIGHTBLUE);
    // Row 2 covers y 207 to 222 and row 3 y 222 to 237, so the two points, at y 212 and 227, lie
    // well inside their cells.
    EXPECT_EQ(headless::pixel(250, 192 + 30 + 5), bgi::LIGHTGRAY);
    ui::showMenuHelp(menu);
    const auto help = headless::findText("help two");
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].colour, bgi::BLUE);
    // The help text was drawn, yet the shared hint line is left with a blank caption and not with
    // the menu's text.
    EXPECT_STREQ(ui::hintLine.caption, " ");
}

TEST_F(MenuTest, HandlerResultsDecideWhetherTheMenuEnds) {
    struct Case {
        ui::HandlerResult result;
        ui::MenuOutcome expected;
    };
    for (const Case c : {Case{ui::HandlerResult::DONE, ui::MenuOutcome::DONE},
                         Case{ui::HandlerResult::LEAVE, ui::MenuOutcome::LEFT}}) {
        handlerResult = c.result;
        // The highlight moves before the handler runs: row 1 to 2 in the first run, 2 to 3 in the
        // second.
        headless::pushKeys({bios::KEY_DOWN, bios::KEY_ENTER});
        EXPECT_EQ(ui::runMenu(menu), c.expected);
    }
    EXPECT_EQ(handlerCalls, 2);
    // The menu record keeps its highlight between runs.
    EXPECT_EQ(menu.currentRow, 3);
}

TEST_F(MenuTest, HandlerAskingForAMoveMovesTheHighlightAndNothingDoneRedrawsTheHelp) {
    struct Case {
        const char* name;
        ui::HandlerResult result;
        int16_t columns;
        int16_t rows;
        int16_t column;  // the highlight after the move, from (1, 1)
        int16_t row;
    };
    // Up and left start at the first row or column and so wrap to 4. The sideways cases lay the
    // same four items out as one row.
    const Case cases[] = {
        {"down", ui::HandlerResult::MOVE_DOWN, 1, 4, 1, 2},
        {"up", ui::HandlerResult::MOVE_UP, 1, 4, 1, 4},
        {"right", ui::HandlerResult::MOVE_RIGHT, 4, 1, 2, 1},
        {"left", ui::HandlerResult::MOVE_LEFT, 4, 1, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handlerResult = c.result;
        menu.columns = c.columns;
        menu.rows = c.rows;
        menu.currentColumn = 1;
        menu.currentRow = 1;
        // ENTER calls the handler, whose answer moves the highlight without ending the menu; it
        // takes the ESC to end it.
        headless::pushKeys({bios::KEY_ENTER, bios::KEY_ESC});
        EXPECT_EQ(ui::runMenu(menu), ui::MenuOutcome::LEFT);
        EXPECT_EQ(menu.currentColumn, c.column);
        EXPECT_EQ(menu.currentRow, c.row);
    }

    // The last case left a menu of four columns, so the single column is set up again.
    menu.columns = 1;
    menu.rows = 4;
    menu.currentColumn = 1;
    menu.currentRow = 2;
    handlerResult = ui::HandlerResult::NOTHING_DONE;
    headless::clearLogs();
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_ESC});
    EXPECT_EQ(ui::runMenu(menu), ui::MenuOutcome::LEFT);
    EXPECT_EQ(menu.currentRow, 2);
    // Once when the menu is drawn, once after the handler.
    EXPECT_EQ(timesDrawn("help two"), 2);
}

TEST_F(MenuTest, KeysWithoutMeaningForTheEntryAreIgnored) {
    // Without a handler ENTER does nothing. TAB has no second variant to go to, and a letter opens
    // an editor only on a field.
    items[0].handler = nullptr;
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_TAB, 0x1E61 /* a */, bios::KEY_DEL, bios::KEY_F1, bios::KEY_ESC});
    EXPECT_EQ(ui::runMenu(menu), ui::MenuOutcome::LEFT);
    EXPECT_EQ(handlerCalls, 0);
    EXPECT_EQ(items[0].currentVariant, 1);
    EXPECT_EQ(menu.currentRow, 1);
}

TEST_F(MenuTest, TabCyclesTheCaptionVariants) {
    const std::array<const char*, 3> variants = {"red", "green", "blue"};
    // Three variants with the second, "green", current: the first TAB shows "blue", the second
    // wraps to variant 1, "red".
    items[0] = ui::MenuItem{3, 2, variants.data(), nullptr, nullptr};
    headless::pushKeys({bios::KEY_TAB, bios::KEY_TAB, bios::KEY_ESC});
    ui::runMenu(menu);
    EXPECT_EQ(items[0].currentVariant, 1);
    EXPECT_EQ(timesDrawn("blue"), 1);
    EXPECT_EQ(timesDrawn("red"), 1);
}

// The field editor on a form of one real field, one integer field and one plain entry.
class FieldTest : public MenuTest {
protected:
    // Runs after the base set-up, which fills all items with plain entries, and replaces the first
    // two.
    void SetUp() override {
        MenuTest::SetUp();
        // Seven characters padded with blanks, plus the NUL, fill the array of 8 exactly.
        std::strcpy(realText.data(), "0.     ");
        std::strcpy(integerText.data(), "0      ");
        realCaption = realText.data();
        integerCaption = integerText.data();
        // For a field the place of the variant count holds the field's kind, and the caption
        // points to the buffer that is edited.
        items[0] = ui::MenuItem{ui::REAL_FIELD, 1, &realCaption, nullptr, nullptr};
        items[1] = ui::MenuItem{ui::INTEGER_FIELD, 1, &integerCaption, nullptr, nullptr};
        menu.rows = 3;
    }

    // Opens the real field as a typed key does, with the given text in the buffer.
    void openRealField(const char* text) {
        // The text may have at most 7 characters. Typing its own first character again leaves it
        // unchanged and puts the cursor on cell 2. The highlight must be on row 1, since the
        // highlighted entry is the one edited.
        std::strcpy(realText.data(), text);
        ui::beginFieldEdit(menu, static_cast<unsigned char>(text[0]));
    }

    static std::string editorText() {
        std::string text;
        // The editor is itself a menu of one row whose cells each have a single letter as caption,
        // so joining them gives the text with its padding.
        for (int i = 0; i < ui::fieldEditor.columns; ++i) text += ui::fieldEditor.items[i].captions[0];
        return text;
    }

    std::array<char, 8> realText{};
    std::array<char, 8> integerText{};
    const char* realCaption = nullptr;
    const char* integerCaption = nullptr;
};

TEST_F(FieldTest, TypingOverwritesTheFirstCharacterAndLeavesTheCursorOnTheSecond) {
    ui::beginFieldEdit(menu, '5');
    EXPECT_EQ(editorText(), "5.     ");
    EXPECT_EQ(ui::fieldEditor.currentColumn, 2);
    EXPECT_EQ(ui::fieldEditor.columns, 7);
    // Centred in the highlighted cell, one letter per cell.
    EXPECT_EQ(ui::fieldEditor.cell->width, 8);
    EXPECT_EQ(ui::fieldEditor.cell->x, 240 + (160 - 7 * 8) / 2);
    EXPECT_EQ(ui::fieldEditor.cell->y, 192 + (15 - 8) / 2);
    ui::endFieldEdit(menu);
    // The buffer gets the text only when the edit ends, without the padding blanks.
    EXPECT_STREQ(realText.data(), "5.");
}

TEST_F(FieldTest, EditingKeys) {
    struct Case {
        const char* text;
        std::vector<int> keys;  // after the key that opened the field, which retypes the first character
        const char* cells;
        int cursor;
    };
    const int HOME = bios::KEY_HOME, END = bios::KEY_END, BS = bios::KEY_BACKSPACE, DEL = bios::KEY_DEL,
              INS = bios::KEY_INS, RIGHT = bios::KEY_RIGHT, LEFT = bios::KEY_LEFT;
    // Each case starts with the cursor on cell 2. END goes to the last cell, not to the last
    // letter, and typing there wraps the cursor to cell 1. BACKSPACE on cell 1 removes the letter
    // under the cursor. INS puts in a blank and pushes the last cell out: "1234567" becomes "12
    // 3456".
    const std::array<Case, 10> cases = {{
        {"12345  ", {'a', 'b'}, "1ab45  ", 4},
        {"12345  ", {END, 'x'}, "12345 x", 1},
        {"12345  ", {HOME, BS}, "2345   ", 1},
        {"12345  ", {BS}, "2345   ", 1},
        {"12345  ", {RIGHT, INS}, "12 345 ", 3},
        {"1234567", {RIGHT, INS}, "12 3456", 3},
        {"12345  ", {DEL}, "1345   ", 2},
        {"12345  ", {END, DEL}, "12345  ", 7},
        {"12345  ", {HOME, LEFT}, "12345  ", 7},
        {"12345  ", {END, RIGHT, INS}, " 12345 ", 1},
    }};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        openRealField(c.text);
        for (int key : c.keys) {
            // Cursor movement is the highlight movement of the editor's menu, wrapping included;
            // the other keys go to the editor.
            if (key == LEFT || key == RIGHT)
                ui::moveHighlight(ui::fieldEditor, key);
            else
                ui::editFieldKey(key);
        }
        EXPECT_EQ(editorText(), c.cells) << "case " << i;
        EXPECT_EQ(ui::fieldEditor.currentColumn, c.cursor) << "case " << i;
    }
}

TEST_F(FieldTest, StoredTextIsTrimmedAndConvertedByFieldKind) {
    struct Case {
        int16_t kind;
        const char* cells;
        const char* stored;
    };
    // A real or integer field without a usable number, or with the value zero, stores "0". A real
    // one otherwise keeps its typed form, while an integer is written anew, so "042" gives "42".
    // Integers wrap at 16 bits: 99999 - 2 * 65536 = -31073. The other kinds end at the first blank
    // after the text.
    const std::array<Case, 13> cases = {{
        {ui::REAL_FIELD, "5.     ", "5."},
        // A decimal comma is a decimal point; the field keeps what was typed.
        {ui::REAL_FIELD, "0,5    ", "0,5"},
        {ui::REAL_FIELD, ",25    ", ",25"},
        {ui::REAL_FIELD, "0,     ", "0"},
        {ui::REAL_FIELD, "a      ", "0"},
        {ui::REAL_FIELD, "  1.5e3", "1.5e3"},
        {ui::REAL_FIELD, "0.000  ", "0"},
        {ui::INTEGER_FIELD, "  042  ", "42"},
        {ui::INTEGER_FIELD, "x      ", "0"},
        {ui::INTEGER_FIELD, "-7     ", "-7"},
        {ui::INTEGER_FIELD, "99999  ", "-31073"},
        {ui::TEXT_FIELD, "  12 34", "12"},
        {-3, " ab cd ", "ab"},
    }};
    for (const Case& c : cases) {
        // The kind is read from the item, so it is set before the field is opened.
        items[0].variantCount = c.kind;
        std::memset(realText.data(), 'Z', realText.size());
        openRealField(c.cells);
        ui::endFieldEdit(menu);
        EXPECT_STREQ(realText.data(), c.stored) << "cells \"" << c.cells << "\"";
        // Everything after the text is NUL, up to the field length less the leading blanks.
        const std::size_t leading = std::strspn(c.cells, " ");
        // For "  042  " two blanks lead and "42" is stored, so bytes 2 to 5 must be NUL.
        for (std::size_t i = std::strlen(c.stored); i <= 7 - leading; ++i)
            EXPECT_EQ(realText[i], '\0') << "cells \"" << c.cells << "\" byte " << i;
    }
}

TEST_F(FieldTest, TypingInTheMenuEditsTheFieldUntilEnter) {
    // The low byte of a key is its character and the high byte its scan code. The 5 opens the
    // field, ENTER closes it, and ESC then leaves the menu.
    headless::pushKeys({0x0635 /* 5 */, bios::KEY_ENTER, bios::KEY_ESC});
    EXPECT_EQ(ui::runMenu(menu), ui::MenuOutcome::LEFT);
    EXPECT_STREQ(realText.data(), "5.");
    EXPECT_EQ(menu.currentRow, 1);

    // ESC in the field keeps the text as typed, like ENTER.
    headless::pushKeys({0x1E61 /* a */, 0x0231 /* 1 */, bios::KEY_ESC, bios::KEY_ESC});
    EXPECT_EQ(ui::runMenu(menu), ui::MenuOutcome::LEFT);
    // The field held "5.": "a" and "1" typed over it give "a1", which is no number and is stored
    // as "0".
    EXPECT_STREQ(realText.data(), "0");
}

TEST_F(FieldTest, ArrowUpOrDownInAFieldStoresItAndMovesTheHighlight) {
    // The keys go through two fields: 7 into the real one, DOWN stores it and moves on, 2 and 0
    // into the integer one, and UP stores that and goes back.
    headless::pushKeys({0x0837 /* 7 */, bios::KEY_DOWN, 0x0332 /* 2 */, 0x0B30 /* 0 */, bios::KEY_UP, bios::KEY_ESC});
    EXPECT_EQ(ui::runMenu(menu), ui::MenuOutcome::LEFT);
    EXPECT_STREQ(realText.data(), "7.");
    // The integer field had "0      ": typed "2", "0" over it.
    EXPECT_STREQ(integerText.data(), "20");
    EXPECT_EQ(menu.currentRow, 1);
}

TEST_F(FieldTest, LongerFieldLengthIsHonouredAndCappedAtTheEditorsCells) {
    std::array<char, 17> name{};
    std::strcpy(name.data(), "*.dat");
    const char* nameCaption = name.data();
    items[2] = ui::MenuItem{ui::TEXT_FIELD, 1, &nameCaption, nullptr, nullptr};
    // The edit works on the highlighted entry, so the highlight goes to the new field first.
    menu.currentRow = 3;
    // beginFieldEdit takes the number of cells from this global, so it is set before the call.
    ui::fieldLength = 14;
    ui::beginFieldEdit(menu, 'a');
    EXPECT_EQ(editorText(), "a.dat         ");
    // 14 letters take 112 pixels, which puts the editor at 240 + 24 = 264.
    EXPECT_EQ(ui::fieldEditor.cell->x, 240 + (160 - 14 * 8) / 2);
    ui::endFieldEdit(menu);
    EXPECT_STREQ(name.data(), "a.dat");

    ui::fieldLength = 40;
    ui::beginFieldEdit(menu, 'b');
    EXPECT_EQ(ui::fieldEditor.columns, ui::FIELD_EDITOR_CELLS);
    ui::endFieldEdit(menu);
    EXPECT_STREQ(name.data(), "b.dat");
}

}  // namespace

namespace {

class MenuFrameTest : public MenuTest {};

TEST_F(MenuFrameTest, BorderTakesTheMenuBoundsAndTheAreaUnderTheCellsComesBack) {
    // The pattern reaches beyond the menu, which covers x 240 to 400 and y 192 to 252.
    paintPattern(230, 185, 410, 260);
    // Saved before runMenu draws the cells, or the pattern under them would be lost.
    ui::SavedArea saved = ui::saveUnderMenu(menu);
    // The four edges start at 0 because drawBorderAroundMenu fills them in from the menu's bounds.
    ui::BorderFrame frame{0, 0, 0, 0, 4, ui::frameColours.data()};
    ui::drawBorderAroundMenu(frame, menu);
    EXPECT_EQ(frame.left, 240);
    EXPECT_EQ(frame.top, 192);
    EXPECT_EQ(frame.right, 400);
    EXPECT_EQ(frame.bottom, 192 + 4 * 15);
    EXPECT_EQ(headless::pixel(236, 200), bgi::WHITE);

    headless::pushKeys({bios::KEY_ESC});
    ui::runMenu(menu);
    EXPECT_EQ(headless::pixel(300, 200), bgi::LIGHTBLUE);
    ui::restoreUnderMenu(menu, saved);
    // The two opposite corners show that the edge lines at x 400 and y 252 are saved and restored
    // too.
    for (const auto& [x, y] : {std::pair{240, 192}, std::pair{300, 200}, std::pair{400, 252}})
        EXPECT_EQ(headless::pixel(x, y), patternColour(x, y)) << x << "," << y;
    // The frame lies outside the cells and stays.
    EXPECT_EQ(headless::pixel(236, 200), bgi::WHITE);
}

}  // namespace
