// Line input on a VGA screen: the key rules of the line editor, printing on the grid, number entry.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "ui/line_input.h"
#include "ui_fixture.h"

namespace {

using uitest::UiTest;

constexpr int16_t X = 100;
constexpr int16_t Y = 200;
constexpr int CELL = 8;  // "H" and "0" in DEFAULT_FONT size 1

class LineInputTest : public UiTest {
protected:
    static void pushAll(const std::vector<uint16_t>& keys) {
        for (uint16_t key : keys) headless::pushKey(key);
    }

    // Colours of the cursor row under the first positions of the field at (X, Y).
    static bool cursorUnder(int position) {
        // The cursor row lies below the 8-pixel cell with one row between: 200 + 8 + 1 = 209.
        const int y = Y + CELL + 1;
        // Positions count from 1, so position 2 covers x from 108 to 115. All eight pixels must be
        // in the foreground colour.
        for (int x = X + (position - 1) * CELL; x < X + position * CELL; ++x)
            if (headless::pixel(x, y) != bgi::WHITE) return false;
        return true;
    }

    // True as soon as one pixel of the text or the cursor row has the foreground colour. The scan
    // includes the column just after the last cell, x = 124 for a length of 3.
    static bool fieldShowsForeground(int length) {
        for (int y = Y; y <= Y + CELL + 1; ++y)
            for (int x = X; x <= X + length * CELL; ++x)
                if (headless::pixel(x, y) == bgi::WHITE) return true;
        return false;
    }
};

// A typed character with no scan code: the editor looks at the low byte only.
constexpr uint16_t ch(char c) { return static_cast<uint16_t>(static_cast<unsigned char>(c)); }

// One run of the editor: the value it starts from, the keys typed and the exact text it returns,
// padding blanks included.
struct KeyCase {
    const char* name;
    int16_t width;
    int value;                   // printed with "%-d"
    std::vector<uint16_t> keys;  // ENTER follows
    std::string expected;
};

TEST_F(LineInputTest, KeyRules) {
    using namespace bios;
    // The cursor starts on position 1 and a typed character replaces the one under it. From "123",
    // LEFT wraps to position 3 and 9 gives "129". BACKSPACE on 1 leaves "23 " with the cursor on
    // 1, so the 9 after it gives "93 "; from position 2 the result is the same, because the cursor
    // moves back to 1. In "7  " the keys 1, 2 and 3 fill the field, and 4 then replaces the 3.
    const std::vector<KeyCase> cases = {
        {"shown left-aligned and padded", 3, 7, {}, "7  "},
        {"the first key overwrites position 1", 3, 7, {ch('4')}, "4  "},
        {"a negative width starts blank", -3, 7, {}, "   "},
        {"LEFT on 1 goes to the last position", 3, 123, {KEY_LEFT, ch('9')}, "129"},
        {"RIGHT on the last position goes to 1", 3, 123, {KEY_END, KEY_RIGHT, ch('9')}, "923"},
        {"typing on the last position stays there", 3, 7, {ch('1'), ch('2'), ch('3'), ch('4')}, "124"},
        {"HOME", 3, 123, {KEY_RIGHT, KEY_RIGHT, KEY_HOME, ch('9')}, "923"},
        {"BACKSPACE on 1 deletes the first character", 3, 123, {KEY_BACKSPACE, ch('9')}, "93 "},
        {"BACKSPACE on 2 deletes the first character too", 3, 123, {KEY_RIGHT, KEY_BACKSPACE, ch('9')}, "93 "},
        {"DEL pulls the rest left", 3, 123, {KEY_RIGHT, KEY_DEL}, "13 "},
        {"INS opens a gap and drops the last character", 3, 123, {KEY_INS}, " 12"},
        {"other keys do nothing", 3, 7, {KEY_F1, KEY_TAB, 0x10E9, KEY_UP}, "7  "},
        {"a longer text makes a longer field", 3, 12345, {KEY_END, ch('0')}, "12340"},
        {"the field holds at most 35 characters", 40, 7, {}, "7" + std::string(34, ' ')},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        pushAll(c.keys);
        // ENTER makes the editor return its text; without it the script would run out in the
        // middle of the edit.
        headless::pushKey(KEY_ENTER);
        const char* text = ui::editLineField(X, Y, bgi::BLUE, bgi::WHITE, c.width, "%-d", c.value);
        // Must stop the test here: building a std::string from a null pointer is undefined.
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), c.expected);
        // The editor has to take every key up to ENTER; a key left over would be typed into the
        // next case.
        EXPECT_EQ(headless::scriptKeysLeft(), 0u);
    }
}

TEST_F(LineInputTest, FormattedTextIsCutToTheBuffer) {
    headless::pushKey(bios::KEY_ENTER);
    // The width of 3 does not shorten the text, it is only a minimum. The limit is the buffer,
    // which keeps 35 of the 60 characters.
    const char* text = ui::editLineField(X, Y, bgi::BLUE, bgi::WHITE, 3, "%s", std::string(60, 'x').c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), std::string(35, 'x'));
}

TEST_F(LineInputTest, EnterClearsTheFieldAndEscLeavesItWithItsCursor) {
    headless::pushKeys({bios::KEY_RIGHT, bios::KEY_ESC});
    // ESC gives a null pointer instead of the text. The field stays on the screen with the cursor
    // under position 2, where RIGHT had moved it.
    EXPECT_EQ(ui::editLineField(X, Y, bgi::BLUE, bgi::WHITE, 3, "%-d", 7), nullptr);
    EXPECT_TRUE(fieldShowsForeground(3));
    EXPECT_FALSE(cursorUnder(1));
    EXPECT_TRUE(cursorUnder(2));

    headless::pushKey(bios::KEY_ENTER);
    EXPECT_NE(ui::editLineField(X, Y, bgi::BLUE, bgi::WHITE, 3, "%-d", 7), nullptr);
    EXPECT_FALSE(fieldShowsForeground(3));
    // Clearing reaches one column past the third cell, x = 124, down to the cursor row at y = 209.
    EXPECT_EQ(headless::pixel(X + 3 * CELL, Y + CELL + 1), bgi::BLUE);
}

TEST_F(LineInputTest, EmptyTextTakesNoCharacters) {
    // The array has room for the terminator only, so a character stored by typing or by INS would
    // be written past its end.
    char text[1] = {'\0'};
    headless::pushKeys({ch('5'), bios::KEY_DEL, bios::KEY_INS, bios::KEY_ENTER});
    EXPECT_EQ(ui::editLine(X, Y, bgi::BLUE, bgi::WHITE, text), 0);
    EXPECT_EQ(text[0], '\0');
}

TEST_F(LineInputTest, PrintAtDrawsOneCharacterPerCell) {
    // The result counts all five characters of the formatted text, the line break included, but
    // only the two before the break are drawn, each as a log entry of its own.
    EXPECT_EQ(ui::printAt(X, Y, bgi::BLUE, bgi::WHITE, "%s", "ab\ncd"), 5);
    const auto& log = headless::textLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].text, "a");
    EXPECT_EQ(log[1].text, "b");
    EXPECT_EQ(log[1].x, X + CELL);
    EXPECT_EQ(log[1].y, Y);
    // The background of all five cells is cleared, not a pixel more.
    EXPECT_EQ(headless::pixel(X + 5 * CELL - 1, Y + CELL + 1), bgi::BLUE);
    EXPECT_EQ(headless::pixel(X + 5 * CELL, Y), bgi::BLACK);
}

TEST_F(LineInputTest, PrintAtOffTheScreenPrintsAtZero) {
    // Each coordinate is judged by itself: an x beyond the width becomes 0 while y stays, and a y
    // too low for a whole cell becomes 0 while x stays.
    EXPECT_EQ(ui::printAt(static_cast<int16_t>(ui::screen.width + 1), Y, bgi::BLUE, bgi::WHITE, "%d", 5), 1);
    EXPECT_EQ(ui::printAt(X, static_cast<int16_t>(ui::screen.height - CELL + 1), bgi::BLUE, bgi::WHITE, "%d", 6), 1);
    // An x equal to the width is still accepted and kept; one more, as in the first call, is not.
    ui::printAt(ui::screen.width, Y, bgi::BLUE, bgi::WHITE, "%d", 7);
    const auto& log = headless::textLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].x, 0);
    EXPECT_EQ(log[0].y, Y);
    EXPECT_EQ(log[1].x, X);
    EXPECT_EQ(log[1].y, 0);
    EXPECT_EQ(log[2].x, ui::screen.width);
}

TEST_F(LineInputTest, PrintAtDrawsAtMostItsBuffer) {
    // Of 100 characters 79 are printed. Starting at x = 0 they take 79 * 8 = 632 pixels, so the
    // buffer sets the limit and not the 640-pixel screen.
    EXPECT_EQ(ui::printAt(0, Y, bgi::BLUE, bgi::WHITE, "%s", std::string(100, 'x').c_str()), 79);
    EXPECT_EQ(headless::textLog().size(), 79u);
}

TEST_F(LineInputTest, AskNumberPaths) {
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        int16_t expected;
    };
    // The default 12 stands in the field and is typed over from its first position: 4 and 5 give
    // "45", and a alone gives "a2", which does not begin with a number and so counts as 0. ESC
    // returns -1 whatever the default is.
    const std::vector<Case> cases = {
        {"ENTER keeps the default", {bios::KEY_ENTER}, 12},
        {"typed digits", {ch('4'), ch('5'), bios::KEY_ENTER}, 45},
        {"a negative number", {ch('-'), ch('3'), bios::KEY_DEL, bios::KEY_ENTER}, -3},
        {"letters give 0", {ch('a'), bios::KEY_ENTER}, 0},
        {"ESC cancels", {bios::KEY_ESC}, -1},
    };
    const ui::Panel panel{200, 240, 300, 30, bgi::LIGHTGRAY, bgi::CYAN, bgi::BLACK, "Number"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that log[0] below is the first text this call draws, the
        // panel's title.
        headless::clearLogs();
        pushAll(c.keys);
        EXPECT_EQ(ui::askNumber(panel, 12), c.expected);
        const auto& log = headless::textLog();
        // Guards the access to log[0], which would be undefined on an empty log.
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0].x, 200 + 120 + bgi::textwidth("Number") / 2);
        EXPECT_EQ(log[0].y, 310);
        EXPECT_EQ(log[0].colour, bgi::BLACK);
    }
}

}  // namespace
