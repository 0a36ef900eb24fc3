// The data view of the analysis.
#include "analysis/data_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "analysis/dialog_area.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "results/results_table.h"
#include "ui/key_wait.h"
#include "ui/line_input.h"
#include "ui/screen.h"

namespace analysis {

namespace {

// Draws the results as pages of two blocks side by side and runs the dialogs that delete a record
// or move it to another chain. Each cell is formatted into the shared tableCellText and drawn at
// once, before the next one overwrites it. Both dialogs save the screen beneath them, ask until
// they get a valid number or ESC, change the results table and restore the screen. They return
// KEY_ESC if nothing was changed and 0 otherwise, which tells the caller to redraw the table.
constexpr int16_t COLUMNS = 5;
constexpr int16_t ROWS_PER_PAGE = 2 * ROWS_PER_BLOCK;
constexpr int16_t DIALOG_LINES = 7;

constexpr auto NUMBER = "Номер"_cp866;
constexpr auto OF_RECORD = "записи"_cp866;
constexpr auto OF_CHAIN = "цепочки"_cp866;
constexpr auto FREQUENCY = "Частота"_cp866;
constexpr auto HERTZ = "герц"_cp866;
constexpr auto RELATIVE = "Относ."_cp866;
constexpr auto AMPLITUDE = "ампл."_cp866;
constexpr auto DIFFERENCE = "Разность"_cp866;
constexpr auto OF_PHASES = "фаз"_cp866;

// The order must match the cases of formatCell, which fills the cells under these headings.
const std::array<std::array<const char*, 2>, COLUMNS> HEADERS = {{
    {NUMBER, OF_RECORD},
    {NUMBER, OF_CHAIN},
    {FREQUENCY, HERTZ},
    {RELATIVE, AMPLITUDE},
    {DIFFERENCE, OF_PHASES},
}};

constexpr auto DELETE_1 = "В режиме УДАЛИТЬ ЭКСПЕРИМЕНТ"_cp866;
constexpr auto DELETE_2 = "можно удалить результаты эксперимента"_cp866;
constexpr auto DELETE_3 = "в соответствии с введенным номером."_cp866;
constexpr auto DELETE_5 = "<ESC> - отказ от удаления.      "_cp866;
// The blank lines at the end leave the bottom of the dialog to the prompt and, in the change
// dialog, to the record label above it.
const std::array<const char*, DIALOG_LINES> deleteLines = {DELETE_1, DELETE_2, DELETE_3, " ", DELETE_5, " ", " "};

constexpr auto CHANGE_1 = "В режиме ИЗМЕНИТЬ НОМЕР ЦЕПОЧКИ"_cp866;
constexpr auto CHANGE_2 = "надо сначала ввести номер записи,"_cp866;
constexpr auto CHANGE_3 = "а затем новый номер цепочки"_cp866;
constexpr auto CHANGE_5 = "<ESC> - отказ от изменения.      "_cp866;
const std::array<const char*, DIALOG_LINES> changeLines = {CHANGE_1, CHANGE_2, CHANGE_3, " ", CHANGE_5, " ", " "};

constexpr auto PROMPT_RECORD = "Укажите номер записи:        "_cp866;
constexpr auto PROMPT_CHAIN = "Укажите номер цепочки:       "_cp866;
constexpr auto NO_SUCH_NUMBER = "Нет такого номера !!!"_cp866;
constexpr auto RECORD_LABEL = "Номер записи:        "_cp866;
// The chosen record number is written into the label from this position on.
constexpr std::size_t RECORD_NUMBER_POSITION = 15;

// The label is a static text that keeps the last number written into it.
using RecordLabel = std::array<char, RECORD_LABEL.size() + 1>;
constexpr RecordLabel startRecordLabel() {
    // The braces fill the array with zeros and it is one longer than the text, so the copy ends
    // with a terminator.
    RecordLabel label{};
    std::copy(RECORD_LABEL.view().begin(), RECORD_LABEL.view().end(), label.begin());
    return label;
}
RecordLabel recordLabel = startRecordLabel();

// The delete and change dialogs' Panels: the dialog, the prompt in its last eighth, and the
// notice over the prompt.
struct RecordDialog {
    ui::Panel dialog;
    ui::Panel input;
    ui::Panel error;
};

RecordDialog recordDialog(const char* caption) {
    const ui::ScreenMetrics& s = ui::screen;
    using bgi::LIGHTGRAY, bgi::BLACK;
    RecordDialog d;
    d.dialog =
        ui::rolePanel(s.width / 4, s.width / 2, s.height / 2, s.height / 4, LIGHTGRAY, LIGHTGRAY, BLACK, caption);
    // Multiplying before dividing keeps the integer result exact enough: a dialog 120 high puts
    // the prompt 105 below its top and makes it 15 high.
    d.input = ui::rolePanel(d.dialog.x, d.dialog.width, d.dialog.y + d.dialog.height * 7 / 8, d.dialog.height / 8,
                            LIGHTGRAY, LIGHTGRAY, BLACK, PROMPT_RECORD);
    // A copy of the prompt with another caption, so the notice covers exactly the same area.
    d.error = d.input;
    d.error.caption = NO_SUCH_NUMBER;
    return d;
}

void formatCell(int16_t column, int16_t i) {
    const results::ResultsTable& t = results::resultsTable;
    char* text = tableCellText.data();
    const std::size_t size = tableCellText.size();
    switch (column) {
        // Records are numbered from 1 on the screen and in the dialogs, but from 0 in the arrays.
        case 0: std::snprintf(text, size, "%d", i + 1); break;
        case 1: std::snprintf(text, size, "%d", t.chainNumber[i]); break;
        case 2: std::snprintf(text, size, "%.0f", static_cast<double>(t.frequency[i])); break;
        case 3: std::snprintf(text, size, "%.3f", static_cast<double>(t.amplitudeRatio[i])); break;
        default: std::snprintf(text, size, "%.2f", static_cast<double>(t.phaseDifference[i])); break;
    }
}

}  // namespace

std::array<char, CELL_TEXT_BYTES_MAX> tableCellText{};
int16_t lastDeleteNumber = 0;
int16_t lastChangeRecord = 0;

void drawResultsPage(int16_t first) {
    const ui::ScreenMetrics& s = ui::screen;
    const results::ResultsTable& t = results::resultsTable;
    // The caption points at tableCellText itself, so each drawPanel below shows whatever
    // formatCell wrote last.
    ui::Panel cell = ui::rolePanel(1, s.width / 10, s.height / 10, s.charHeight * 2, bgi::LIGHTGRAY, bgi::DARKGRAY,
                                   bgi::WHITE, tableCellText.data());
    tableCellText[0] = '\0';
    // The left edge and the bottom of the headings are kept here because the heading loop moves
    // cell.x and the height is halved after it.
    const int16_t x0 = cell.x;
    const auto r0 = static_cast<int16_t>(cell.y + cell.height);

    // The second set of headings depends on the size of the whole table, not on how many rows this
    // page has.
    const int blocks = t.resultCount > ROWS_PER_BLOCK ? 2 : 1;
    for (int b = 0; b < blocks; ++b) {
        for (const auto& header : HEADERS) {
            ui::drawTextPanel(cell, 2, header.data());
            cell.x = static_cast<int16_t>(cell.x + cell.width);
        }
    }

    // Headings take two text lines, records one.
    cell.height = static_cast<int16_t>(cell.height / 2);
    for (int i = first; i < t.resultCount && i < first + ROWS_PER_PAGE; ++i) {
        const int r = i - first;
        // Rows past the first block continue at the top of the second, five columns to the right.
        // If a block had 10 rows and first were 10, record index 23 would give r = 13, so row 3
        // with offset 5, and its frequency would stand in column 7 counted from 0.
        const int row = r < ROWS_PER_BLOCK ? r : r - ROWS_PER_BLOCK;
        const int offset = r < ROWS_PER_BLOCK ? 0 : COLUMNS;
        cell.y = static_cast<int16_t>(r0 + row * cell.height);
        for (int16_t c = 0; c < COLUMNS; ++c) {
            cell.x = static_cast<int16_t>(x0 + (c + offset) * cell.width);
            formatCell(c, static_cast<int16_t>(i));
            ui::drawPanel(cell);
        }
    }
}

void clearResultsArea() {
    const ui::ScreenMetrics& s = ui::screen;
    // The viewport limits the clearing to the strip between the heading and the hint line, so both
    // stay. The full viewport must be set again afterwards, because BGI counts drawing coordinates
    // from the viewport's corner.
    bgi::setviewport(0, s.height / 10 - 1, s.width, ui::hintLine.y, 1);
    bgi::clearviewport();
    bgi::setviewport(0, 0, s.width, s.height, 1);
}

int16_t runDeleteDialog() {
    const RecordDialog d = recordDialog("");
    ui::SavedArea under = saveUnderDialog(d.dialog);
    ui::drawBorderAroundPanel(ui::dialogFrame(), d.dialog);
    ui::drawTextPanel(d.dialog, DIALOG_LINES, deleteLines.data());

    int16_t result = bios::KEY_ESC;
    for (;;) {
        ui::drawPanel(d.input);
        const int16_t n = ui::askNumber(d.input, lastDeleteNumber);
        // Stored before it is checked, so a refused number is also what the next prompt starts
        // from.
        lastDeleteNumber = n;
        if (n == -1) break;
        // With an empty table every number is refused, since 1 is already above a count of 0, and
        // ESC is the only way out.
        if (n < 1 || n > results::resultsTable.resultCount) {
            ui::showPanelUntilKey(d.error);
            continue;
        }
        results::deleteResult(n);
        result = 0;
        break;
    }
    restoreUnderDialog(d.dialog, under);
    return result;
}

namespace {

// The record step: a valid record number, or nothing after ESC.
std::optional<int16_t> askRecordNumber(RecordDialog& d) {
    // The dialog is passed by reference and askChainNumber changes the same caption, so each step
    // sets its own before asking.
    d.input.caption = PROMPT_RECORD;
    for (;;) {
        ui::drawPanel(d.input);
        const int16_t n = ui::askNumber(d.input, lastChangeRecord);
        lastChangeRecord = n;
        if (n == -1) return std::nullopt;
        if (n >= 1 && n <= results::resultsTable.resultCount) return n;
        ui::showPanelUntilKey(d.error);
    }
}

// The chain step for record n: a chain number up to lastChainNumber, or nothing after ESC.
std::optional<int16_t> askChainNumber(RecordDialog& d, int16_t n) {
    d.input.caption = PROMPT_CHAIN;
    for (;;) {
        ui::drawPanel(d.input);
        // Starts from the record's present chain each time, also after a refused number, unlike
        // the record prompt.
        const int16_t c = ui::askNumber(d.input, results::resultsTable.chainNumber[n - 1]);
        if (c == -1) return std::nullopt;
        // The upper limit means a record can only move to a chain number already in range; this
        // dialog cannot begin a new chain.
        if (c >= 1 && c <= results::resultsTable.lastChainNumber) return c;
        ui::showPanelUntilKey(d.error);
    }
}

}  // namespace

int16_t runChangeChainDialog() {
    RecordDialog d = recordDialog(" ");
    ui::SavedArea under = saveUnderDialog(d.dialog);
    ui::drawBorderAroundPanel(ui::dialogFrame(), d.dialog);
    ui::drawTextPanel(d.dialog, DIALOG_LINES, changeLines.data());

    int16_t result = bios::KEY_ESC;
    if (const std::optional<int16_t> n = askRecordNumber(d)) {
        // Only the text before the number is copied, without a terminator; the snprintf that
        // follows supplies it.
        std::memcpy(recordLabel.data(), RECORD_LABEL.c_str(), RECORD_NUMBER_POSITION);  // in the current language
        // The terminator falls right after the digits, so a shorter number leaves nothing of a
        // longer one: 7 after 12 shows 7, not 72.
        std::snprintf(recordLabel.data() + RECORD_NUMBER_POSITION, recordLabel.size() - RECORD_NUMBER_POSITION, "%-d",
                      *n);
        ui::Panel label = d.input;
        // One prompt height above the prompt, so the chosen record stays visible while the chain
        // is asked.
        label.y = static_cast<int16_t>(label.y - label.height);
        label.caption = recordLabel.data();
        ui::drawPanel(label);
        // ESC at this second step leaves the result at KEY_ESC and the record in its old chain.
        if (const std::optional<int16_t> c = askChainNumber(d, *n)) {
            results::setResultChain(*n, *c);
            result = 0;
        }
    }
    // Reached after success and after ESC at either step, so the saved screen is put back in each
    // case.
    restoreUnderDialog(d.dialog, under);
    return result;
}

void resetDataView() {
    tableCellText.fill('\0');
    lastDeleteNumber = 0;
    lastChangeRecord = 0;
    // The label is reset too, because it keeps the last record number between dialogs.
    recordLabel = startRecordLabel();
}

}  // namespace analysis
