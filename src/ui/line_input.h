// Line input: a short line of text printed on a fixed character grid and corrected in place with
// an underline cursor, and the three-character number entry of the analysis dialogs.
#pragma once

#include <array>
#include <cstdint>

#include "ui/panel.h"

namespace ui {

// Holds the line being edited: at most LINE_FIELD_CHARS characters and the NUL.
constexpr int16_t LINE_FIELD_CHARS = 35;
// Characters one printAt draws at most.
constexpr int16_t PRINT_AT_CHARS = 79;

// Written by editLineField; the text stays valid until its next call.
extern std::array<char, LINE_FIELD_CHARS + 1> lineFieldBuffer;

// Empties lineFieldBuffer (for tests).
void resetLineInput();

// Prints the formatted text as a field of |width| characters (a negative width starts it blank)
// and lets the user edit it: lineFieldBuffer after ENTER, the field cleared; null after ESC, the
// field left as it is.
char* editLineField(int16_t x, int16_t y, int16_t background, int16_t foreground, int16_t width, const char* format,
                    ...) __attribute__((format(printf, 6, 7)));
// Prints the formatted text one character per grid cell on a cleared background; a position off
// the screen moves to 0. Returns the number of characters formatted (at most PRINT_AT_CHARS).
int16_t printAt(int16_t x, int16_t y, int16_t background, int16_t foreground, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// Edits the NUL-terminated text in place, its length unchanged: 0 after ENTER, the code of ESC
// after ESC.
int16_t editLine(int16_t x, int16_t y, int16_t background, int16_t foreground, char* text);
// Draws the underline under character position (from 1) when length is positive, erases it in
// the background colour otherwise.
void drawLineCursor(int16_t x, int16_t y, int16_t background, int16_t foreground, int16_t position, int16_t length);
// Left edge of character column (from 1) of a line starting at x.
int16_t columnX(int16_t x, int16_t column);
// A three-character number field just after the Panel's caption, starting with the default:
// the value typed (text that is not a number gives 0), or -1 after ESC.
int16_t askNumber(const Panel& panel, int16_t defaultValue);

}  // namespace ui
