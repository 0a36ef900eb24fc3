// Line input: a short line of text printed on a fixed character grid and corrected in place with
// an underline cursor, and the three-character number entry of the analysis dialogs.
#include "ui/line_input.h"

#include <algorithm>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bios.h"
#include "platform/graphics.h"
#include "ui/screen.h"

namespace ui {

namespace {

// BGI text settings are global, so they are set again before measuring or drawing; with left and
// top justification x and y mean the upper left corner of a character cell.
void useLineTextStyle() {
    bgi::settextstyle(screen.textFont, bgi::HORIZ_DIR, screen.textSize);
    bgi::settextjustify(bgi::LEFT_TEXT, bgi::TOP_TEXT);
}

// Characters that a formatting call put into a buffer of the given limit.
int formattedLength(int printed, int limit) { return std::clamp(printed, 0, limit); }

// Fills with the current fill style, so the caller sets the background colour first. The bar
// includes its right edge: three 8-pixel cells at x = 100 clear pixels 100 to 124.
void clearField(int16_t x, int16_t y, int length) {
    const int right = x + length * bgi::textwidth("H");
    bgi::bar(x, y, right, y + bgi::textheight("H") + 1);
}

// Going through printAt clears the cell down to the row of the underline, not just the character
// itself.
void redrawPosition(int16_t x, int16_t y, int16_t background, int16_t foreground, const char* text, int position) {
    printAt(columnX(x, static_cast<int16_t>(position)), y, background, foreground, "%c", text[position - 1]);
}

}  // namespace

std::array<char, LINE_FIELD_CHARS + 1> lineFieldBuffer{};

void resetLineInput() { lineFieldBuffer.fill('\0'); }

int16_t columnX(int16_t x, int16_t column) { return static_cast<int16_t>(x + (column - 1) * bgi::textwidth("H")); }

int16_t printAt(int16_t x, int16_t y, int16_t background, int16_t foreground, const char* format, ...) {
    useLineTextStyle();
    bgi::setfillstyle(bgi::SOLID_FILL, background);
    const int cellHeight = bgi::textheight("H");
    if (x > screen.width) x = 0;
    if (y > screen.height - cellHeight) y = 0;

    std::array<char, PRINT_AT_CHARS + 1> text{};
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the whole text would need, or a negative value on failure, so
    // the count is limited to what the buffer holds: 100 wanted characters give 79, an error gives
    // 0.
    const int n = formattedLength(std::vsnprintf(text.data(), text.size(), format, args), PRINT_AT_CHARS);
    va_end(args);

    if (n > 0) bgi::bar(x, y, x + n * bgi::textwidth("H") - 1, y + cellHeight + 1);
    bgi::setcolor(foreground);
    for (int i = 1; i <= n && text[i - 1] != '\n'; ++i) {
        // Characters go out one by one so that columnX sets their spacing, not the font's own
        // advance; redrawPosition relies on this grid.
        const char one[2] = {text[i - 1], '\0'};
        bgi::outtextxy(columnX(x, static_cast<int16_t>(i)), y, one);
    }
    return static_cast<int16_t>(n);
}

void drawLineCursor(int16_t x, int16_t y, int16_t background, int16_t foreground, int16_t position, int16_t length) {
    bgi::setlinestyle(bgi::SOLID_LINE, 1, bgi::NORM_WIDTH);
    bgi::setcolor(length > 0 ? foreground : background);
    // Measured with the digit, while the cells are measured with "H": equal in the built-in font.
    const int w = bgi::textwidth("0");
    const int under = y + bgi::textheight("0") + 1;
    bgi::line(x + (position - 1) * w, under, x + position * w - 1, under);
}

int16_t editLine(int16_t x, int16_t y, int16_t background, int16_t foreground, char* text) {
    // The length is fixed for the whole edit: deleting pads with a blank and inserting drops the
    // last character, so the terminator never moves.
    const auto len = static_cast<int16_t>(std::min<std::size_t>(std::strlen(text), INT16_MAX));
    int16_t p = 1;
    for (;;) {
        drawLineCursor(x, y, background, foreground, p, len);
        int key = bios::bioskey(0);
        if (key == bios::KEY_ENTER) return 0;
        if (key == bios::KEY_ESC) return static_cast<int16_t>(bios::KEY_ESC);
        // An empty text has no position to edit.
        if (len == 0) continue;

        // LEFT at the first position jumps to the end, RIGHT at the last returns to the start, and
        // BACKSPACE at the first deletes there, so p never leaves 1 to len.
        if (key == bios::KEY_BACKSPACE && p == 1)
            key = bios::KEY_DEL;
        else if (key == bios::KEY_LEFT && p == 1)
            key = bios::KEY_END;
        else if (key == bios::KEY_RIGHT && p == len)
            key = bios::KEY_HOME;
        // The old underline is erased while p still names its position; the negative length
        // selects the background colour.
        drawLineCursor(x, y, background, foreground, p, static_cast<int16_t>(-len));

        if (key == bios::KEY_HOME) {
            p = 1;
        } else if (key == bios::KEY_END) {
            p = len;
        } else if (key == bios::KEY_LEFT) {
            --p;
        } else if (key == bios::KEY_RIGHT) {
            ++p;
        } else if (key == bios::KEY_BACKSPACE || key == bios::KEY_DEL) {
            if (key == bios::KEY_BACKSPACE) --p;
            // ABCD with p = 2 becomes ACDD here, and the blank written next replaces the doubled
            // last character.
            for (int c = p; c < len; ++c) text[c - 1] = text[c];
            text[len - 1] = ' ';
            for (int c = p; c <= len; ++c) redrawPosition(x, y, background, foreground, text, c);
        } else if (key == bios::KEY_INS) {
            // Copying runs from the end so that no character is overwritten before it has moved:
            // ABCD with p = 2 becomes A, a blank, B, C, and D is lost.
            for (int c = len; c > p; --c) text[c - 1] = text[c - 2];
            text[p - 1] = ' ';
            for (int c = p; c <= len; ++c) redrawPosition(x, y, background, foreground, text, c);
        } else if (bios::isPrintableKey(key)) {
            text[p - 1] = static_cast<char>(key & 0xFF);
            redrawPosition(x, y, background, foreground, text, p);
            // No wrap-around when typing: the last position takes every further character.
            if (p < len) ++p;
        }
    }
}

char* editLineField(int16_t x, int16_t y, int16_t background, int16_t foreground, int16_t width, const char* format,
                    ...) {
    useLineTextStyle();
    bgi::setcolor(foreground);
    bgi::setfillstyle(bgi::SOLID_FILL, background);

    va_list args;
    va_start(args, format);
    int n =
        formattedLength(std::vsnprintf(lineFieldBuffer.data(), lineFieldBuffer.size(), format, args), LINE_FIELD_CHARS);
    va_end(args);

    int fieldWidth = width;
    if (fieldWidth < 0) {
        fieldWidth = -fieldWidth;
        n = 0;
    }
    // The limit keeps both the padding and the NUL below inside lineFieldBuffer.
    fieldWidth = std::min<int>(fieldWidth, LINE_FIELD_CHARS);
    // Short text is padded because editLine cannot lengthen it; longer text keeps its own length.
    // With width 3, the text 5 gets two blanks and 1234 stays four positions long.
    if (n < fieldWidth) {
        std::fill(lineFieldBuffer.begin() + n, lineFieldBuffer.begin() + fieldWidth, ' ');
        n = fieldWidth;
    }
    lineFieldBuffer[n] = '\0';

    clearField(x, y, n);
    printAt(x, y, background, foreground, "%s", lineFieldBuffer.data());
    if (editLine(x, y, background, foreground, lineFieldBuffer.data()) == static_cast<int16_t>(bios::KEY_ESC))
        return nullptr;
    bgi::setfillstyle(bgi::SOLID_FILL, background);
    clearField(x, y, n);
    return lineFieldBuffer.data();
}

int16_t askNumber(const Panel& panel, int16_t defaultValue) {
    const int x = panel.x + panel.width / 2 + bgi::textwidth(panel.caption) / 2;
    const int y = panel.y + panel.height / 3;
    const char* text = editLineField(static_cast<int16_t>(x), static_cast<int16_t>(y), panel.fillColour,
                                     panel.textColour, 3, "%-d", defaultValue);
    if (text == nullptr) return -1;
    // atol stops at the first character that cannot belong to the number, so the blanks that pad
    // the field do not matter: 12 and a blank give 12.
    return static_cast<int16_t>(std::atol(text));
}

}  // namespace ui
