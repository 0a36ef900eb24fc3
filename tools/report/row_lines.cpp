// Finding the lines of the rows.
#include "row_lines.h"

#include <cctype>

namespace report {

namespace {

constexpr int ROW_NUMBERS = 5;

struct Cursor {
    std::string_view text;
    std::size_t at = 0;
    int32_t line = 1;

    bool done() const { return at >= text.size(); }
    char peek() const { return text[at]; }
    // Forward moves go through here so that line stays in step with at; the one direct jump, over
    // the byte order mark, crosses no line end.
    void step() {
        if (text[at] == '\n') ++line;
        ++at;
    }
    void skipRestOfLine() {
        while (!done() && peek() != '\n') step();
        if (!done()) step();
    }
    // Tests only the current position, so it must be called at the start of a line. At the end of
    // the text substr gives an empty view, which ends the loop.
    void skipCommentLines() {
        while (text.substr(at, 2) == "//") skipRestOfLine();
    }
    void skipBlanks() {
        while (!done() && std::isspace(static_cast<unsigned char>(peek())) != 0) step();
    }
    void skipToken() {
        while (!done() && std::isspace(static_cast<unsigned char>(peek())) == 0) step();
    }
};

bool startsANumber(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '+' || c == '.';
}

}  // namespace

RowLines rowLinesOf(std::string_view text, int count) {
    RowLines rows;
    Cursor c{text};
    if (text.substr(0, 3) == "\xEF\xBB\xBF") c.at = 3;
    c.skipCommentLines();
    c.skipBlanks();
    c.skipToken();
    c.skipRestOfLine();
    c.skipCommentLines();
    for (int i = 0; i < count && !c.done(); ++i) {
        for (int k = 0; k < ROW_NUMBERS; ++k) {
            c.skipBlanks();
            if (k == 0) rows.line.push_back(c.line);
            c.skipToken();
        }
        c.skipRestOfLine();
    }
    c.skipBlanks();
    if (!c.done() && startsANumber(c.peek())) rows.extraRowLine = c.line;
    return rows;
}

}  // namespace report
