// The screen area under an analysis dialog: its Panel widened by the four rings of its frame.
#pragma once

#include <cstdint>

#include "ui/panel.h"
#include "ui/screen.h"

namespace analysis {

constexpr int16_t DIALOG_FRAME_LINES = 4;

inline ui::SavedArea saveUnderDialog(const ui::Panel& p) {
    const int16_t m = DIALOG_FRAME_LINES;
    return ui::saveArea(static_cast<int16_t>(p.x - m), static_cast<int16_t>(p.y - m),
                        static_cast<int16_t>(p.x + p.width + m), static_cast<int16_t>(p.y + p.height + m));
}

inline void restoreUnderDialog(const ui::Panel& p, ui::SavedArea& saved) {
    ui::restoreArea(static_cast<int16_t>(p.x - DIALOG_FRAME_LINES), static_cast<int16_t>(p.y - DIALOG_FRAME_LINES),
                    saved);
}

// The ring colours of every analysis frame.
inline ui::BorderFrame dialogFrame() {
    ui::BorderFrame frame;
    frame.lineCount = DIALOG_FRAME_LINES;
    frame.colours = ui::frameColours.data();
    return frame;
}

}  // namespace analysis
