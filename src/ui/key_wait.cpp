// Key waits: emptying the keyboard buffer, waits with a time limit, timed, framed and flashing
// notices.
#include "ui/key_wait.h"

#include <algorithm>
#include <cmath>

#include "platform/bios.h"
#include "platform/pacing.h"

namespace ui {

int32_t waitStartTick = 0;

void resetKeyWaits() { waitStartTick = 0; }

void flushKeys() {
    while (bios::bioskey(1) != 0) bios::bioskey(0);
}

namespace {

// Ticks after its start at which a wait of the seconds is over, as the wait's own test decides
// it; -1 when too long to say.
int64_t ticksUntilOver(float seconds) {
    const auto over = [seconds](int64_t ticks) { return !(static_cast<double>(ticks) / TICKS_PER_SECOND < seconds); };
    if (!(seconds < 1e6f)) return over(0) ? 0 : -1;
    int64_t ticks = seconds > 0 ? static_cast<int64_t>(std::ceil(seconds * TICKS_PER_SECOND)) : 0;
    while (ticks > 0 && over(ticks - 1)) --ticks;
    while (!over(ticks)) ++ticks;
    return ticks;
}

}  // namespace

int16_t waitKeyOrTimeout(float seconds) {
    // A wait for a key: the drawing before it shows at once, the time limit runs from there.
    platform::dropUnseenDrawingTime();
    waitStartTick = static_cast<int32_t>(bios::biostime(0, 0));
    const int64_t ticks = ticksUntilOver(seconds);
    // The loop sleeps until its time is up or a key comes, not from tick to tick.
    const platform::PollDeadline deadline(ticks < 0 ? -1 : waitStartTick + ticks);
    for (;;) {
        const int key = bios::bioskey(1);
        if (key != 0) {
            // Keys typed ahead of the wait end it too, and none of them is left for the next screen.
            flushKeys();
            return static_cast<int16_t>(key);
        }
        const double elapsed = static_cast<double>(bios::biostime(0, 0) - waitStartTick) / TICKS_PER_SECOND;
        if (!(elapsed < seconds)) return 0;
    }
}

int16_t readKeyAmong(std::initializer_list<int16_t> keys) {
    for (;;) {
        const int key = bios::bioskey(0);
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) return static_cast<int16_t>(key);
    }
}

int16_t showTimedMessage(const Panel& panel, float seconds) {
    SavedArea saved = saveArea(panel.x, panel.y, static_cast<int16_t>(panel.x + panel.width),
                               static_cast<int16_t>(panel.y + panel.height));
    drawPanel(panel);
    const int16_t key = waitKeyOrTimeout(seconds);
    restoreArea(panel.x, panel.y, saved);
    return key;
}

void showPanelUntilKey(const Panel& panel) {
    drawPanel(panel);
    bios::bioskey(0);
}

int16_t showFramedTextUntilKey(const BorderFrame& frameTemplate, const Panel& panel, int16_t lineCount,
                               const char* const* lines) {
    BorderFrame frame = frameTemplate;
    setBorderFromPanel(frame, panel);
    SavedArea saved = saveUnderBorder(frame);
    drawBorder(frame);
    drawTextPanel(panel, lineCount, lines);
    const auto key = static_cast<int16_t>(bios::bioskey(0));
    restoreUnderBorder(frame, saved);
    return key;
}

int16_t flashPanelUntilKey(Panel& panel, float seconds) {
    drawPanel(panel);
    for (;;) {
        const int16_t key = waitKeyOrTimeout(seconds);
        if (key != 0) return key;
        swapPanelColours(panel);
    }
}

void swapPanelColours(Panel& panel) {
    const int16_t fill = panel.fillColour;
    panel.fillColour = panel.textColour;
    panel.textColour = fill;
    panel.frameColour = panel.fillColour;
    drawPanel(panel);
}

}  // namespace ui
