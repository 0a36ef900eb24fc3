// The analysis screen and its key dispatch.
#include "analysis/analysis_screen.h"

#include <array>

#include "analysis/data_view.h"
#include "analysis/dialog_area.h"
#include "analysis/response_graphs.h"
#include "analysis/results_file_screens.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "results/results_table.h"
#include "ui/key_wait.h"
#include "ui/panel.h"
#include "ui/screen.h"

namespace analysis {

namespace {

// Runs the analysis of the recorded results as one key loop over a table view and two graph views.
// runAnalysis handles the file keys and the TAB switch itself, then passes the key to tableKey or
// graphKey by the view that is current after the switch. A TAB therefore reaches the handler of
// the view being entered, and that handler draws it. The views share analysisView, pageStart and
// lastTypedChain. With an empty results table the loop is not entered and a notice is shown
// instead.
constexpr float FLASH_SECONDS = 1.0f;

constexpr auto NO_DATA = "Hет данных !!!"_cp866;
constexpr auto HEADING = "Анализ pезультатов"_cp866;
constexpr auto TABLE_HINT = " Режим просмотра данных.         F1 - помощь, ESC - выход."_cp866;
constexpr auto GRAPH_HINT = " Режим просмотра графиков.       F1 - помощь, ESC - выход."_cp866;

constexpr auto DATA_HELP_1 = "СПИСОК  КОМАНД,"_cp866;
constexpr auto DATA_HELP_2 = "доступных в режиме просмотра данных: "_cp866;
constexpr auto DATA_HELP_4 = "<TAB> - переключение на графики.     "_cp866;
constexpr auto DATA_HELP_5 = "<Стрелки влево-вправо> - листание.   "_cp866;
constexpr auto DATA_HELP_6 = "<DEL> - удаление одного результата.  "_cp866;
constexpr auto DATA_HELP_7 = "<INS> - изменение номера цепочки.    "_cp866;
constexpr auto HELP_ESC = "<ESC> - отказ и выход в меню.        "_cp866;
constexpr auto HELP_ANY_KEY = "Нажмите любую клавишу для продолжения."_cp866;
// The length must match the entries: showHelp is given size(), so a length larger than the list
// would hand it null pointers as lines.
const std::array<const char*, 10> dataHelp = {DATA_HELP_1, DATA_HELP_2, " ",      DATA_HELP_4, DATA_HELP_5,
                                              DATA_HELP_6, DATA_HELP_7, HELP_ESC, " ",         HELP_ANY_KEY};

constexpr auto GRAPH_HELP_2 = "доступных в режиме просмотра графиков: "_cp866;
constexpr auto GRAPH_HELP_4 = "<TAB> - переключение на просмотр данных.    "_cp866;
constexpr auto GRAPH_HELP_5 = "<Стрелки вправо-влево> - переход АЧХ - ФЧХ. "_cp866;
constexpr auto GRAPH_HELP_6 = "<INS> - добавить гpафик для новой цепочки.  "_cp866;
constexpr auto GRAPH_HELP_7 = "<DEL> - стеpеть гpафик для одной из цепочек."_cp866;
constexpr auto GRAPH_HELP_8 = "<ENTER> - вызов курсора для анализа.        "_cp866;
constexpr auto GRAPH_HELP_ESC = "<ESC> - отказ и выход в меню.               "_cp866;
const std::array<const char*, 11> graphHelp = {DATA_HELP_1,    GRAPH_HELP_2, " ",          GRAPH_HELP_4,
                                               GRAPH_HELP_5,   GRAPH_HELP_6, GRAPH_HELP_7, GRAPH_HELP_8,
                                               GRAPH_HELP_ESC, " ",          HELP_ANY_KEY};

// Shows the lines in a framed panel until a key comes. Keys are flushed before it, so that one
// typed ahead does not close the help at once, and after it, so that none left over acts on the
// view beneath. The closing key is only returned, and the key handlers ignore it: ESC here closes
// the help, not the analysis.
int16_t showHelp(int16_t lineCount, const char* const* lines) {
    const ui::ScreenMetrics& s = ui::screen;
    const ui::Panel help = ui::rolePanel(s.width / 6, s.width * 2 / 3, s.height / 3, s.height / 4, bgi::LIGHTGRAY,
                                         bgi::LIGHTGRAY, bgi::BLACK, " ");
    ui::flushKeys();
    const int16_t key = ui::showFramedTextUntilKey(ui::dialogFrame(), help, lineCount, lines);
    ui::flushKeys();
    return key;
}

// Clears the whole screen, so whatever the view shows below the heading has to be drawn again
// after this call.
void drawScreenTop(const char* hint) {
    bgi::cleardevice();
    ui::drawScreenHeading(3, HEADING);
    ui::showHint(hint);
}

// With nothing to analyse the student may still load a results file: F2 at the notice opens the
// load dialog, the way back to a kept autosave after a crash.
ui::HandlerResult showNoData() {
    const ui::ScreenMetrics& s = ui::screen;
    ui::Panel notice = ui::rolePanel(s.width / 3, s.width / 3, s.height / 2, s.charHeight * 2, bgi::LIGHTGRAY,
                                     bgi::LIGHTRED, bgi::YELLOW, NO_DATA);
    // Saved before the notice is drawn, so that the screen beneath can be put back before the load
    // dialog opens.
    ui::SavedArea under = ui::saveArea(notice.x, notice.y, static_cast<int16_t>(notice.x + notice.width),
                                       static_cast<int16_t>(notice.y + notice.height));
    const int16_t key = ui::flashPanelUntilKey(notice, FLASH_SECONDS);
    ui::restoreArea(notice.x, notice.y, under);
    if (key == bios::KEY_F2) {
        ui::flushKeys();
        loadResultsFile();
    }
    // The result is the same after a load, so the caller cannot tell from it whether F2 was used.
    return ui::HandlerResult::NOTHING_DONE;
}

// One key in a graph view.
void graphKey(int16_t key) {
    switch (key) {
        case bios::KEY_TAB:
            // The view has just been switched from the table: an empty graph screen and the add dialog.
            ui::flushKeys();
            drawScreenTop(GRAPH_HINT);
            // The dialog takes the last chain number and returns the one to keep, which carries it
            // from one dialog to the next. The final argument is false to add a curve and true to
            // remove one.
            lastTypedChain = runChainCurveDialog(lastTypedChain, analysisView, false);
            break;
        case bios::KEY_INS:
            ui::flushKeys();
            lastTypedChain = runChainCurveDialog(lastTypedChain, analysisView, false);
            break;
        case bios::KEY_DEL:
            ui::flushKeys();
            lastTypedChain = runChainCurveDialog(lastTypedChain, analysisView, true);
            break;
        case bios::KEY_ENTER: runGraphCursor(analysisView); break;
        case bios::KEY_F1: showGraphHelp(); break;
        // Both arrows do the same, since with two graph views the next and the previous one
        // coincide.
        case bios::KEY_LEFT:
        case bios::KEY_RIGHT:
            analysisView =
                analysisView == AnalysisView::AMPLITUDE_VIEW ? AnalysisView::PHASE_VIEW : AnalysisView::AMPLITUDE_VIEW;
            drawResponseGraphs(analysisView);
            break;
        default: break;
    }
}

// One key in the table view.
void tableKey(int16_t key) {
    const int16_t count = results::resultsTable.resultCount;
    int16_t step = 0;
    switch (key) {
        case bios::KEY_TAB: drawScreenTop(TABLE_HINT); break;
        case bios::KEY_F1: showDataHelp(); break;
        // Steps back only by a whole block, so pageStart does not fall below 0.
        case bios::KEY_LEFT: step = pageStart - ROWS_PER_BLOCK >= 0 ? -ROWS_PER_BLOCK : 0; break;
        // Steps on only if a result lies beyond the two blocks that start at pageStart. With
        // blocks of 10 rows, 21 results would allow the step from 0 to 10 and no further, while 20
        // would allow none.
        case bios::KEY_RIGHT: step = pageStart + 2 * ROWS_PER_BLOCK < count ? ROWS_PER_BLOCK : 0; break;
        // A completed dialog redraws the table like TAB.
        case bios::KEY_INS:
            if (runChangeChainDialog() != bios::KEY_ESC) key = bios::KEY_TAB;
            break;
        case bios::KEY_DEL:
            if (runDeleteDialog() != bios::KEY_ESC) key = bios::KEY_TAB;
            break;
        default: break;
    }
    // An arrow at either end leaves step at 0 and must not redraw the same page.
    const bool pages = (key == bios::KEY_LEFT || key == bios::KEY_RIGHT) && step != 0;
    if (key != bios::KEY_TAB && !pages) return;
    clearResultsArea();
    // After TAB or a dialog step is 0, so the table comes back on the page where it was left.
    pageStart = static_cast<int16_t>(pageStart + step);
    drawResultsPage(pageStart);
    // Goes with the table's redraw: a later TAB to the graphs starts from an empty graph screen,
    // so no chain may still count as shown.
    clearShownChains();
}

}  // namespace

AnalysisView analysisView = AnalysisView::TABLE_VIEW;
int16_t pageStart = 0;
int16_t lastTypedChain = 0;

int16_t showDataHelp() { return showHelp(static_cast<int16_t>(dataHelp.size()), dataHelp.data()); }
int16_t showGraphHelp() { return showHelp(static_cast<int16_t>(graphHelp.size()), graphHelp.data()); }

ui::HandlerResult runAnalysis() {
    pageStart = 0;
    lastTypedChain = 0;
    if (results::resultsTable.resultCount == 0) return showNoData();

    analysisView = AnalysisView::TABLE_VIEW;
    drawScreenTop(TABLE_HINT);
    drawResultsPage(0);
    // A named local, so it lives until runAnalysis returns. An unnamed temporary would be
    // destroyed at the end of this statement, before the first key is read.
    const ShownChainList shownList(results::resultsTable.lastChainNumber);

    for (;;) {
        // Waits for a key and takes it from the buffer.
        auto key = static_cast<int16_t>(bios::bioskey(0));
        if (key == bios::KEY_F2) {
            // A load ends the analysis, whatever it did.
            loadResultsFile();
            // Rewritten to ESC so that a load skips the view handlers and leaves through the same
            // exit as the ESC key.
            key = bios::KEY_ESC;
        } else if (key == bios::KEY_F10) {
            saveResultsFile();
        } else if (key == bios::KEY_TAB) {
            // From either graph TAB leads to the table, and from the table to the amplitude graph,
            // even if the phase graph was the last one seen.
            analysisView =
                analysisView == AnalysisView::TABLE_VIEW ? AnalysisView::AMPLITUDE_VIEW : AnalysisView::TABLE_VIEW;
        }
        // F10 is left out because saving is already done above; the loop then goes on in the same
        // view.
        if (key != bios::KEY_F2 && key != bios::KEY_F10 && key != bios::KEY_ESC) {
            if (analysisView != AnalysisView::TABLE_VIEW)
                graphKey(key);
            else
                tableKey(key);
        }
        if (key == bios::KEY_ESC) break;
    }
    ui::flushKeys();
    return ui::HandlerResult::DONE;
}

void resetAnalysisScreen() {
    analysisView = AnalysisView::TABLE_VIEW;
    pageStart = 0;
    lastTypedChain = 0;
}

}  // namespace analysis
