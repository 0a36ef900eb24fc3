// The screen area under an analysis dialog: its Panel widened by the four rings of its frame.
#pragma once

#include "ui/panel.h"
#include "ui/screen.h"

namespace analysis {

// The dialog frame round the Panel.
inline ui::BorderFrame frameAround(const ui::Panel& p) {
    ui::BorderFrame frame = ui::dialogFrame();
    ui::setBorderFromPanel(frame, p);
    return frame;
}

inline ui::SavedArea saveUnderDialog(const ui::Panel& p) { return ui::saveUnderBorder(frameAround(p)); }

inline void restoreUnderDialog(const ui::Panel& p, ui::SavedArea& saved) {
    ui::restoreUnderBorder(frameAround(p), saved);
}

}  // namespace analysis
