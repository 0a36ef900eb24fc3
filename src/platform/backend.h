// The seam between the platform core (rasteriser, fonts, keyboard buffer, pacing) and a backend
// (SDL2 window or headless). Only platform code includes this header.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

// One emulated display: indexed pixels, row by row, and the RGB palette of the mode.
struct Framebuffer {
    int width = 640;   // pixels
    int height = 480;  // pixels
    std::vector<uint8_t> pixels = std::vector<uint8_t>(640 * 480, 0);
    std::array<uint32_t, 16> palette{};  // 0xRRGGBB per colour index
    bool dirty = false;                  // changed since the last present
};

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
};


// The backend in use. The program's entry point or a test chooses it before anything is drawn.
void useBackend(Backend& backend);
Backend& backend();

// Keyboard buffer fed by the backends: 15 keys of type-ahead, further keys dropped; 0 is no key.
void pushKey(uint16_t code);
// Number of keys waiting in the buffer.
int keysWaiting();

// The emulated adapter that detectgraph reports: a driver number (bgi::VGA, bgi::EGA, bgi::CGA),
// bgi::grNotDetected for none, or any other number for an unsupported adapter.
void setEmulatedAdapter(int driver);

// The framebuffer of the current mode.
const Framebuffer& framebuffer();

// Puts the whole core back to its start state (graphics, keyboard, far heap, pacing) on the
// current backend; farHeapLimitBytes 0 means no limit. For tests and backend installers.
void resetCore(unsigned long farHeapLimitBytes = 0);

// The program's emulated time: the backend clock plus the drawing time not yet waited for.
uint64_t emulatedUs();

// A key poll: presents if due and hands waiting input on; a polling loop that found no key
// sleeps until the clock's next tick or the next frame, whichever comes first.
void idleYield();

}  // namespace platform
