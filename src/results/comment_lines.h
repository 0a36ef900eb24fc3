// Skipping what precedes the values of a text file: "//" comment lines and a byte order mark.
#pragma once

#include <cstdio>

namespace results {

// Leaves the stream at the start of the first line that does not begin with "//", or at its end.
void skipCommentLines(std::FILE* stream);

// Steps over a UTF-8 byte order mark at the stream's position; any other bytes stay unread.
void skipByteOrderMark(std::FILE* stream);

}  // namespace results
