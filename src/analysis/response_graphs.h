// Frequency-response graphs of the analysis: the amplitude-frequency and phase-frequency
// characteristics of the chains the user picks, the dialogs that add and erase a chain's curve,
// and the measuring cursor over the graph.
#pragma once

#include <cstdint>

#include "analysis/analysis_view.h"
#include "plot/curve_colours.h"

namespace analysis {

// Colour roles of the shown chains in list order, the k-th taking entry k mod 7.
using plot::CURVE_COLOUR_COUNT;
using plot::CURVE_COLOURS;

// Chain numbers in the order they were added; the far-heap block of the ShownChainList that
// holds it, else null. Written by ShownChainList and the list operations below.
extern int16_t* shownChains;
extern int16_t shownChainCount;
extern int16_t shownChainCapacity;

// Owns the block of the list of shown chains for as long as the analysis runs, with room for n
// chains and never fewer than one (records whose chain numbers are all below 1 leave
// lastChainNumber 0). The list starts empty; a list made while another one is held stands in for
// it until it goes, and then the other one is back as it was.
class ShownChainList {
public:
    explicit ShownChainList(int16_t n);
    ~ShownChainList();
    ShownChainList(const ShownChainList&) = delete;
    ShownChainList& operator=(const ShownChainList&) = delete;

private:
    int16_t* block_;
    int16_t* outerChains_;
    int16_t outerCount_;
    int16_t outerCapacity_;
};

bool isChainShown(int16_t chain);
// Appends the chain; does nothing when the list is full.
void addShownChain(int16_t chain);
void removeShownChain(int16_t chain);
// Empties the list (the table is on the screen again).
void clearShownChains();

// The graph functions take AMPLITUDE_VIEW or PHASE_VIEW; any other view draws the phases.

// Fills PlotRange from the records of the shown chains: frequencies on x, the view's values on y.
void findShownRange(AnalysisView view);

// Draws the whole graph screen of the view for the shown chains; returns shownChainCount.
int16_t drawResponseGraphs(AnalysisView view);

// Asks for a chain number (defaultChain pre-filled), adds its curve (erase false) or erases it,
// and redraws the graph: the number last typed, or -1 after ESC (nothing changed or redrawn).
int16_t runChainCurveDialog(int16_t defaultChain, AnalysisView view, bool erase);

// The measuring cursor over the graph on screen, with the current PlotRange, until ENTER or ESC.
void runGraphCursor(AnalysisView view);

// The list and the dialogs' static texts back to their start state.
void resetResponseGraphs();

}  // namespace analysis
