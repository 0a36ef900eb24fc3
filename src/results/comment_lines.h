// Skipping what precedes the values of a text file: a UTF-8 byte order mark and "//" comment lines.
#pragma once

#include <cstdio>

namespace results {

// At the start of a file: steps over a UTF-8 byte order mark that an editor may have written,
// and leaves the stream where it was when there is none.
void skipByteOrderMark(std::FILE* stream);

// Leaves the stream at the start of the first line that does not begin with "//", or at its end.
void skipCommentLines(std::FILE* stream);

}  // namespace results
