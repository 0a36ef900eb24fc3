// Key waits: emptying the keyboard buffer, waits with a time limit, timed, framed and flashing
// notices.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "ui/panel.h"

namespace ui {

constexpr double TICKS_PER_SECOND = 18.2;

// Tick count at the start of the current wait; written by waitKeyOrTimeout.
extern int32_t waitStartTick;

// Clears the wait state (for tests).
void resetKeyWaits();

// Drops every key waiting in the keyboard buffer.
void flushKeys();
// Reads keys until one of the given ones and returns it; the others are dropped.
int16_t readKeyAmong(std::initializer_list<int16_t> keys);
// The code of the first key pressed (the buffer is emptied), or 0 once the seconds have passed.
int16_t waitKeyOrTimeout(float seconds);
// Shows the Panel over the screen for the seconds or until a key, then puts the screen back.
int16_t showTimedMessage(const Panel& panel, float seconds);
// Draws the Panel and waits for a key; the Panel stays on the screen.
void showPanelUntilKey(const Panel& panel);
// Shows the lines in the Panel inside the frame (a template whose bounds it sets from the Panel)
// until a key, then puts the screen back; returns the key. The keyboard buffer is left alone.
int16_t showFramedTextUntilKey(const BorderFrame& frameTemplate, const Panel& panel, int16_t lineCount,
                               const char* const* lines);
// Draws the Panel and swaps its colours every period without a key; returns the key.
int16_t flashPanelUntilKey(Panel& panel, float seconds);
// Exchanges fill and text colour, gives the outline the new fill colour and redraws.
void swapPanelColours(Panel& panel);

}  // namespace ui
