// Where the rows of an accepted results file lie: the line of every record, and the first line
// after the last row that holds another row (the count was smaller than the rows).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace report {

struct RowLines {
    std::vector<int32_t> line;  // 1-based line of record i's first number
    int32_t extraRowLine = 0;   // 1-based line of a row beyond the count, 0 when there is none
};

// Follows the program's reader over text it accepted with count rows: a byte order mark,
// comment lines, the count line, comment lines, then rows of five numbers across blanks, TABs
// and line ends, the rest of each row's last line ignored.
RowLines rowLinesOf(std::string_view text, int count);

}  // namespace report
