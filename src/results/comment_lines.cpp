// Comment lines and the byte order mark that editors on today's systems may put in front.
#include "results/comment_lines.h"

namespace results {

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

void skipByteOrderMark(std::FILE* stream) {
    const long start = std::ftell(stream);
    if (std::getc(stream) == 0xEF && std::getc(stream) == 0xBB && std::getc(stream) == 0xBF) return;
    std::fseek(stream, start, SEEK_SET);
}

}  // namespace results
