// Byte order mark and comment lines.
#include "results/comment_lines.h"

#include <array>

namespace results {

namespace {

constexpr std::array<int, 3> UTF8_BYTE_ORDER_MARK = {0xEF, 0xBB, 0xBF};

}  // namespace

void skipByteOrderMark(std::FILE* stream) {
    const long start = std::ftell(stream);
    for (const int expected : UTF8_BYTE_ORDER_MARK) {
        if (std::getc(stream) != expected) {
            std::fseek(stream, start, SEEK_SET);
            return;
        }
    }
}

void skipCommentLines(std::FILE* stream) {
    for (;;) {
        const long lineStart = std::ftell(stream);
        const int first = std::getc(stream);
        const int second = first == EOF ? EOF : std::getc(stream);
        if (first != '/' || second != '/') {
            std::fseek(stream, lineStart, SEEK_SET);
            return;
        }
        int c;
        do c = std::getc(stream);
        while (c != EOF && c != '\n');
    }
}

}  // namespace results
