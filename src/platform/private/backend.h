// The seam between the platform core (rasteriser, fonts, keyboard buffer, pacing) and a backend
// (SDL2 window or headless): what a backend provides, and which one is in use. Only platform code
// includes this header; a backend feeds the core through the services of core.h.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/core.h"

namespace platform {

// One outtextxy as drawn: CP866 bytes, screen position (viewport applied) and the text style.
struct TextDrawn {
    const char* text = "";
    int x = 0;
    int y = 0;
    int colour = 0;
    int font = 0;
    int direction = 0;
    int size = 0;
    int horizontal = 0;
    int vertical = 0;
    // The box the text covers on the screen, corners included.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// What a backend provides. Times are microseconds on the backend's clock: monotonic real time
// for SDL2, a virtual clock for headless.
class Backend {
public:
    virtual ~Backend() = default;

    // False when no display can be had: detectgraph then reports grNotDetected.
    virtual bool hasDisplay() = 0;
    // Opens (or resizes) the window for a mode; called by initgraph.
    virtual void openDisplay(const Framebuffer& fb, bool stretchTo4x3) = 0;
    virtual void closeDisplay() = 0;

    virtual uint64_t nowUs() = 0;
    // Waits until the clock reaches the given time or a key arrives, whichever is first, handing
    // keys to pushKey. Never burns a core.
    virtual void waitUntilUs(uint64_t untilUs) = 0;
    // A polling loop found no key: waits like waitUntilUs. Headless hands the loop the next key
    // of its script here.
    virtual void waitForKeyUntilUs(uint64_t untilUs) { waitUntilUs(untilUs); }
    // Hands waiting input to pushKey without blocking.
    virtual void pollInput() = 0;
    // Shows the framebuffer; the core calls it at most once per display frame.
    virtual void present(const Framebuffer& fb) = 0;
    // The speaker's square wave changes to the frequency (0 = off) at the given time.
    virtual void speaker(uint64_t atUs, unsigned hertz) = 0;

    // A blocking key read found the buffer empty: wait for input (handing it to pushKey) or for
    // a while, then return; the core asks again. Headless ends the script here.
    virtual void waitForKey() { waitUntilUs(nowUs() + 50'000); }
    // Told of every outtextxy, for logs; most backends ignore it.
    virtual void textDrawn(const TextDrawn& /*text*/) {}
    // Told of every cleardevice: a new screen begins (the page names its canvas after it).
    virtual void screenCleared() {}
    // One bar as filled, in screen coordinates (viewport applied, before clipping), corners included.
    virtual void barDrawn(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) {}
    // The note the window's title carries after the program's name (UTF-8, empty for none).
    virtual void titleNote(const char* /*note*/) {}
    // The calendar time for names of files, in seconds since the epoch.
    virtual std::time_t wallClock() { return std::time(nullptr); }
};

// The backend in use. The program's entry point or a test chooses it before anything is drawn.
void useBackend(Backend& backend);
Backend& backend();

}  // namespace platform
