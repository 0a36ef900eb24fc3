// The frequency-response graphs.
#include "analysis/response_graphs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "analysis/dialog_area.h"
#include "numeric/vectors.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "plot/cursor.h"
#include "plot/curve.h"
#include "plot/extended.h"
#include "plot/plot_frame.h"
#include "plot/plot_range.h"
#include "plot/scaling.h"
#include "results/results_table.h"
#include "ui/key_wait.h"
#include "ui/line_input.h"
#include "ui/screen.h"

namespace analysis {

namespace {

using plot::Extended;

constexpr int16_t MARKER_SIZE = 4;
constexpr float MAX_PHASE_STEP = 45.0f;

constexpr auto HEADING_AMPLITUDE = "Ампл.-частот. характер."_cp866;
constexpr auto HEADING_PHASE = "Фазо-частот. характер."_cp866;
constexpr auto X_TITLE = "Частота (герц)"_cp866;
constexpr auto Y_TITLE_AMPLITUDE = "Относительная амплитуда"_cp866;
constexpr auto Y_TITLE_PHASE = "Разность фаз (град.)"_cp866;
constexpr auto GRAPH_TITLE = "Номеpа цепочек указаны спpава"_cp866;
constexpr auto GRAPH_HINT = "Стрелки влево-вправо, TAB, INS, DEL, ENTER;   F1 - помощь, ESC - выход"_cp866;
constexpr auto PROMPT = "Укажите номер цепочки:        "_cp866;
constexpr auto NO_SUCH_CHAIN = "Нет такого номера !!!"_cp866;
constexpr auto ALREADY_SHOWN = "Такой номер уже есть !!!"_cp866;

constexpr auto ADD_1 = "В режиме просмотра графиков"_cp866;
constexpr auto ADD_2 = "можно добавить на экpан график"_cp866;
constexpr auto ADD_3 = "амплитудно-частотной характеристики"_cp866;
constexpr auto ADD_4 = "и фазо-частотной характеристики"_cp866;
constexpr auto ADD_5 = "для любой из                  "_cp866;
constexpr auto ADD_8 = "<ESC> - отказ от построения. "_cp866;
constexpr auto CHAIN_COUNT_FORMAT = "%d цепочек."_cp866;
// The chain count is written into the fifth add line from this position on.
constexpr std::size_t CHAIN_COUNT_POSITION = 14;

constexpr auto ERASE_1 = "В режиме стиpания графиков"_cp866;
constexpr auto ERASE_2 = "можно стеpеть с экpана"_cp866;
constexpr auto ERASE_3 = "один из имеющихся графиков"_cp866;
constexpr auto ERASE_4 = "амплитудно-частотной характеристики"_cp866;
constexpr auto ERASE_5 = "и фазово-частотной характеристики"_cp866;
constexpr auto ERASE_8 = "<ESC> - отказ от стиpания. "_cp866;

// Both text arrays use all ten rows: texts 1 to 5 and 8 stand at the row of their number, and the
// remaining rows hold a single blank, since drawTextPanel is told to draw DIALOG_LINES entries of
// either array.
constexpr int16_t DIALOG_LINES = 10;

// The fifth add line is a static text that keeps the last count written into it.
using ChainCountLine = std::array<char, ADD_5.size() + 1>;
// The array is one byte longer than the text and starts zeroed, so the copy needs no terminator of
// its own.
constexpr ChainCountLine startChainCountLine() {
    ChainCountLine line{};
    std::copy(ADD_5.view().begin(), ADD_5.view().end(), line.begin());
    return line;
}
// addLines keeps the address of this array, so a new count has to be written in place; the dialog
// then shows it without the pointer table being touched.
ChainCountLine chainCountLine = startChainCountLine();

// clang-format off
const std::array<const char*, DIALOG_LINES> addLines = {
    ADD_1, ADD_2, ADD_3, ADD_4, chainCountLine.data(), " ", " ", ADD_8, " ", " "};
const std::array<const char*, DIALOG_LINES> eraseLines = {ERASE_1, ERASE_2, ERASE_3, ERASE_4, ERASE_5,
                                                          " ",     " ",     ERASE_8, " ",     " "};

// A chain label shows three digits at most; a longer number is cut to its first three.
constexpr std::size_t CHAIN_LABEL_DIGITS = 3;
using ChainLabel = std::array<char, 8>;

struct GraphPanels {
    ui::Panel frame;
    ui::Panel area;
};
// clang-format on

GraphPanels graphPanels() {
    // The area leaves 5.5 character widths free on the left and 1.5 on the right, 7 in all, and
    // two text rows above and below. With 8-pixel characters on a 640-pixel screen the frame runs
    // from x = 8 to 632 and the area from 52 to 620; the chain labels are centred at 624, in the
    // right margin.
    const ui::ScreenMetrics& s = ui::screen;
    using bgi::LIGHTGRAY, bgi::BLACK;
    GraphPanels g;
    g.frame = ui::rolePanel(s.charWidth, s.width - 2 * s.charWidth, s.height / 8, s.height * 3 / 4, LIGHTGRAY,
                            LIGHTGRAY, BLACK);
    g.area =
        ui::rolePanel(g.frame.x + s.charWidth * 11 / 2, g.frame.width - 7 * s.charWidth, g.frame.y + 2 * s.charHeight,
                      g.frame.height - 4 * s.charHeight, bgi::WHITE, bgi::DARKGRAY, BLACK);
    return g;
}

// Every view other than AMPLITUDE_VIEW counts as the phase graph here, TABLE_VIEW included, so
// callers must pass one of the two graph views.
bool showsAmplitudes(AnalysisView view) { return view == AnalysisView::AMPLITUDE_VIEW; }

// The index is a record's position in the results table, not its place within a chain; the value
// pairs with t.frequency at the same index.
float valueOf(AnalysisView view, int16_t i) {
    const results::ResultsTable& t = results::resultsTable;
    return showsAmplitudes(view) ? t.amplitudeRatio[i] : t.phaseDifference[i];
}

// Frequencies widened a little on both sides, amplitudes from zero, phases on multiples of 90°.
void widenRange(AnalysisView view) {
    plot::PlotRange r = plot::plotRange;
    // For positive frequencies this leaves 2 % of the end value on each side: 100 to 200 Hz
    // becomes 98 to 204 Hz.
    r.xmin = static_cast<float>(static_cast<Extended>(r.xmin) * 0.98);
    r.xmax = static_cast<float>(static_cast<Extended>(r.xmax) * 1.02);
    if (showsAmplitudes(view)) {
        if (r.ymin > 0) r.ymin = 0;
    } else {
        // Adding 180 keeps the quotient non-negative for phases from -180 up, so trunc rounds
        // down. The top goes to the next multiple above, even from an exact one: 50 gives
        // trunc(2.56) - 1 = 1, so 90, while 90 gives 180. The bottom goes to the multiple at or
        // below: -30 gives trunc(1.67) - 2 = -1, so -90, while 90 stays 90. Equal phases therefore
        // still get a range of 90 degrees.
        r.ymax = static_cast<float>((std::trunc((static_cast<Extended>(r.ymax) + 180) / 90) - 1) * 90);
        r.ymin = static_cast<float>((std::trunc((static_cast<Extended>(r.ymin) + 180) / 90) - 2) * 90);
    }
    plot::setPlotRange(r);
}

// Draws the curve at position k of the shown list in the scale held by plotRange, which must be
// set beforehand. The position, not the chain number, picks the colour and the label row, so a
// curve can change both when an earlier one is removed. Colours repeat after CURVE_COLOUR_COUNT
// curves.
void drawChainCurve(const GraphPanels& g, AnalysisView view, int16_t k) {
    const ui::ScreenMetrics& s = ui::screen;
    const plot::PlotRange& r = plot::plotRange;
    const results::ResultsTable& t = results::resultsTable;
    const int16_t chain = shownChains[k];
    const int16_t colour = ui::colourOf(CURVE_COLOURS[k % CURVE_COLOUR_COUNT]);
    const int16_t n = results::countChainResults(chain);
    // A shown chain has records; the list is never asked for no elements.
    int16_t* list = numeric::allocIntVector(std::max<int16_t>(n, 1));
    // The list receives table indices of the chain's records; the loop goes by the number actually
    // collected, and the span keeps the collection within the n elements allocated.
    const int16_t collected = results::collectChainResults(chain, std::span(list, static_cast<std::size_t>(n)));
    int16_t mode = plot::POLYLINE_START;
    for (int16_t j = 0; j < collected; ++j) {
        const int16_t i = list[j];
        plot::plotPoint(g.area, r.xmin, r.xmax, t.frequency[i], r.ymin, r.ymax, valueOf(view, i), colour, MARKER_SIZE,
                        mode);
    }
    ChainLabel label{};
    std::snprintf(label.data(), label.size(), "%d", chain);
    label[CHAIN_LABEL_DIGITS] = '\0';
    bgi::settextstyle(bgi::DEFAULT_FONT, bgi::HORIZ_DIR, 1);
    bgi::settextjustify(bgi::CENTER_TEXT, bgi::CENTER_TEXT);
    bgi::setcolor(colour);
    // Labels stack downwards in list order: k = 0 is one text row below the top of the area, k = 2
    // three rows below.
    bgi::outtextxy(g.frame.x + g.frame.width - s.charWidth, g.area.y + (k + 1) * s.charHeight, label.data());
    numeric::freeVector(list);
}

// The chain dialog's Panels: the dialog, the prompt under its text, and the two notices over it.
struct ChainDialog {
    ui::Panel dialog;
    ui::Panel input;
    ui::Panel noSuchChain;
    ui::Panel alreadyShown;
};

ChainDialog chainDialog() {
    const ui::ScreenMetrics& s = ui::screen;
    using bgi::LIGHTGRAY, bgi::BLACK;
    ChainDialog d;
    d.dialog = ui::rolePanel(s.width / 4, s.width / 2, s.height / 3, s.height / 4, LIGHTGRAY, LIGHTGRAY, BLACK);
    d.input = ui::rolePanel(d.dialog.x, d.dialog.width, d.dialog.y + d.dialog.height * 10 / 11, d.dialog.height / 8,
                            LIGHTGRAY, LIGHTGRAY, BLACK, PROMPT);
    // The notices copy the prompt's rectangle and colours, so they cover exactly the prompt, and
    // the dialog loop draws the prompt anew over the same place.
    d.noSuchChain = d.input;
    d.noSuchChain.caption = NO_SUCH_CHAIN;
    d.alreadyShown = d.input;
    d.alreadyShown.caption = ALREADY_SHOWN;
    return d;
}

}  // namespace

int16_t* shownChains = nullptr;
int16_t shownChainCount = 0;
int16_t shownChainCapacity = 0;

// Installs a fresh, empty list as the current one and remembers the previous pointer, count and
// capacity. Lists may nest, but must end in reverse order of their creation, because each
// destructor puts back what its constructor found. The minimum of one element makes the write to
// shownChains[0] valid even for n = 0.
ShownChainList::ShownChainList(int16_t n)
    : block_(numeric::allocIntVector(std::max<int16_t>(n, 1))),
      outerChains_(shownChains),
      outerCount_(shownChainCount),
      outerCapacity_(shownChainCapacity) {
    shownChains = block_;
    shownChainCapacity = std::max<int16_t>(n, 1);
    shownChainCount = 0;
    shownChains[0] = 0;
}

ShownChainList::~ShownChainList() {
    numeric::freeVector(block_);
    shownChains = outerChains_;
    shownChainCount = outerCount_;
    shownChainCapacity = outerCapacity_;
}

bool isChainShown(int16_t chain) {
    for (int16_t k = 0; k < shownChainCount; ++k)
        if (shownChains[k] == chain) return true;
    return false;
}

// Without a list, or with a full one, the chain is silently dropped. Duplicates are not checked
// here: runChainCurveDialog asks isChainShown first.
void addShownChain(int16_t chain) {
    if (shownChains == nullptr || shownChainCount >= shownChainCapacity) return;
    shownChains[shownChainCount++] = chain;
}

void removeShownChain(int16_t chain) {
    for (int16_t k = 0; k < shownChainCount; ++k) {
        if (shownChains[k] != chain) continue;
        // The count drops first, so that j + 1 never passes the old last element. Removing 5 from
        // 3, 5, 7 leaves a count of 2 and moves 7 into its place, giving 3, 7; the order of the
        // others is kept.
        --shownChainCount;
        for (int16_t j = k; j < shownChainCount; ++j) shownChains[j] = shownChains[j + 1];
        return;
    }
}

void clearShownChains() { shownChainCount = 0; }

// Stores the smallest and largest frequency and value over the records of all shown chains. The
// first match sets both ends, so no artificial start values are needed; with no match the previous
// range is stored back unchanged.
void findShownRange(AnalysisView view) {
    const results::ResultsTable& t = results::resultsTable;
    plot::PlotRange r = plot::plotRange;
    bool first = true;
    for (int16_t i = 0; i < t.resultCount; ++i) {
        if (!isChainShown(t.chainNumber[i])) continue;
        const float f = t.frequency[i];
        const float v = valueOf(view, i);
        if (first) {
            r.xmin = r.xmax = f;
            r.ymin = r.ymax = v;
            first = false;
            continue;
        }
        if (f < r.xmin) r.xmin = f;
        if (f > r.xmax) r.xmax = f;
        if (v < r.ymin) r.ymin = v;
        if (v > r.ymax) r.ymax = v;
    }
    plot::setPlotRange(r);
}

// With no chain shown, the range of the previous graph is kept and only the frame appears, which
// is what happens after the last curve has been erased.
int16_t drawResponseGraphs(AnalysisView view) {
    const GraphPanels g = graphPanels();
    if (shownChainCount > 0) {
        findShownRange(view);
        widenRange(view);
    }
    // The scales widen an empty range; the graph goes on with the widened one.
    plot::PlotRange r = plot::plotRange;
    plot::PlotFrame f;
    int16_t count = 0;
    plot::autoScaleX(g.frame, r.xmin, r.xmax, f.xFirst, f.xStep, count);

    bgi::cleardevice();
    ui::showHint(GRAPH_HINT);
    ui::drawBorderAroundPanel(ui::dialogFrame(), g.frame);
    ui::flushKeys();
    ui::drawScreenHeading(3, showsAmplitudes(view) ? HEADING_AMPLITUDE.c_str() : HEADING_PHASE.c_str());

    float unusedFirst = 0.0f;
    plot::autoScaleY(g.frame, r.ymin, r.ymax, unusedFirst, f.yStep, count);
    // This must precede the curves: drawChainCurve, and later runGraphCursor, read plotRange
    // rather than r. Without it they would use a different scale from the axes whenever
    // autoscaling changed the range.
    plot::setPlotRange(r);
    // Phase grid lines are at most 45 degrees apart, so a scaled step of 90 becomes 45; smaller
    // steps stay.
    if (!showsAmplitudes(view) && f.yStep > MAX_PHASE_STEP) f.yStep = MAX_PHASE_STEP;

    f.outer = g.frame;
    f.area = g.area;
    f.xMin = r.xmin;
    f.xMax = r.xmax;
    f.xTitle = X_TITLE;
    f.yMin = r.ymin;
    f.yMax = r.ymax;
    f.yFirst = 0.0f;
    f.yTitle = showsAmplitudes(view) ? Y_TITLE_AMPLITUDE.c_str() : Y_TITLE_PHASE.c_str();
    f.gridColour = ui::colourOf(bgi::WHITE);
    f.title = GRAPH_TITLE;
    plot::drawPlotFrame(f);

    for (int16_t k = 0; k < shownChainCount; ++k) drawChainCurve(g, view, k);
    return shownChainCount;
}

// Returns the chain added or removed, or -1 if cancelled, in which case neither the list nor the
// graph changes. A rejected number brings a notice and a new question, with that number as the
// next default.
int16_t runChainCurveDialog(int16_t defaultChain, AnalysisView view, bool erase) {
    const ChainDialog d = chainDialog();
    ui::SavedArea under = saveUnderDialog(d.dialog);
    ui::drawBorderAroundPanel(ui::dialogFrame(), d.dialog);
    if (!erase) {
        std::memcpy(chainCountLine.data(), ADD_5.c_str(), CHAIN_COUNT_POSITION);  // in the current language
        std::snprintf(chainCountLine.data() + CHAIN_COUNT_POSITION, chainCountLine.size() - CHAIN_COUNT_POSITION,
                      CHAIN_COUNT_FORMAT.c_str(), results::resultsTable.lastChainNumber);
    }
    ui::drawTextPanel(d.dialog, DIALOG_LINES, erase ? eraseLines.data() : addLines.data());

    int16_t n = defaultChain;
    for (;;) {
        ui::drawPanel(d.input);
        n = ui::askNumber(d.input, n);
        if (n == -1) break;
        // Numbers below 1 are refused before the table is searched; a chain without records is
        // refused too, so each chain added here has something to draw.
        if (n < 1 || results::countChainResults(n) == 0) {
            ui::showPanelUntilKey(d.noSuchChain);
            continue;
        }
        if (isChainShown(n)) {
            if (!erase) {
                ui::showPanelUntilKey(d.alreadyShown);
                continue;
            }
            removeShownChain(n);
            break;
        }
        // The chain exists in the table but has no curve on the screen, so there is nothing to
        // erase and the same notice as for an unknown number appears.
        if (erase) {
            ui::showPanelUntilKey(d.noSuchChain);
            continue;
        }
        addShownChain(n);
        break;
    }
    // On cancelling, this alone brings back the graph under the dialog; after a change
    // drawResponseGraphs clears and redraws the whole screen.
    restoreUnderDialog(d.dialog, under);
    if (n == -1) return -1;
    drawResponseGraphs(view);
    return n;
}

// Call it after drawResponseGraphs for the same view: the panels are recomputed from the screen
// metrics, but the scale is whatever range that drawing left in plotRange.
void runGraphCursor(AnalysisView view) {
    const GraphPanels g = graphPanels();
    const plot::PlotRange& r = plot::plotRange;
    const plot::PlotKind kind = showsAmplitudes(view) ? plot::PlotKind::AMPLITUDE_GRAPH : plot::PlotKind::PHASE_GRAPH;
    plot::measureWithCursor(g.area, r.xmin, r.xmax, r.ymin, r.ymax, kind);
}

// Only the count is cleared; the list's memory and capacity stay with the ShownChainList that
// installed them.
void resetResponseGraphs() {
    shownChainCount = 0;
    chainCountLine = startChainCountLine();
}

}  // namespace analysis
