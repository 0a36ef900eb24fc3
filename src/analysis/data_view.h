// The data view of the analysis: the results table in pages of two blocks, and the dialogs that
// delete a record and change a record's chain number.
#pragma once

#include <array>
#include <cstdint>

namespace analysis {

// Rows of one block; a page shows two blocks side by side and moves by one block.
constexpr int16_t ROWS_PER_BLOCK = 22;
// A cell shows at most 12 characters.
constexpr std::size_t CELL_TEXT_BYTES_MAX = 13;

// The text of the cell drawn last; longer values are cut.
extern std::array<char, CELL_TEXT_BYTES_MAX> tableCellText;

// Defaults of the two dialogs, kept for the whole run: whatever the number field last returned,
// -1 after ESC and rejected numbers included.
extern int16_t lastDeleteNumber;
extern int16_t lastChangeRecord;

// The headers and the records from index first on (at most two blocks).
void drawResultsPage(int16_t first);
// Clears the band between the heading and the HintLine.
void clearResultsArea();

// ESC if cancelled, else 0 after the record was deleted.
int16_t runDeleteDialog();
// ESC if cancelled, else 0 after the record's chain number was changed.
int16_t runChangeChainDialog();

// Dialog defaults and the record label back to their start state.
void resetDataView();

}  // namespace analysis
