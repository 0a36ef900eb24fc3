// Emulated drawing time: every drawing and speaker call costs time like on a period PC, and the
// framebuffer is presented when the emulated time runs ahead of the backend clock.
#pragma once

#include <cstdint>

namespace platform {

// What a call costs, in nanoseconds: a fixed part and a part per pixel touched. The time of a
// drawing call is waited for only when the program hears or reads the time (a tone, a clock read,
// a delay) before it next waits for a key: that is what makes an animation. Drawing that ends in
// a key wait shows at once.
struct CallCost {
    uint64_t callNs;
    uint64_t pixelNs;
    bool drawing = true;
};

// The whole cost table. Tuned so that a signal plot (1024 markers of three 3-pixel columns and
// 512 tones) takes about one second and a line of large text growing size by size about half a
// second, as on the PCs the program was written for.
struct CostTable {
    CallCost line{250'000, 4'000};              // a line or a rectangle edge
    CallCost fill{200'000, 50};                 // bar, cleardevice, clearviewport: block fills are fast
    CallCost pixel{30'000, 0};                  // putpixel
    CallCost readPixel{5'000, 0};               // getpixel
    CallCost bitmapText{150'000, 7'800};        // outtextxy in the bitmap font, per set pixel
    CallCost bitmapChar{15'000, 0};             // each character of bitmap text
    CallCost strokeText{100'000, 0};            // outtextxy in the stroked font
    CallCost stroke{30'000, 4'500};             // each stroke of a stroked character
    CallCost image{200'000, 100};               // getimage, putimage
    CallCost speaker{380'000, 0, false};        // sound, nosound
    CallCost clock{20'000, 0, false};           // biostime
    CallCost simulatedPair{600'000, 0, false};  // computing one sample pair of a simulated measurement
};
inline constexpr CostTable COSTS{};

// The emulated time may run this far ahead of the clock before the core waits for it.
inline constexpr uint64_t PACING_SLACK_US = 5'000;
// Presents happen at most once per frame of a 60 Hz display.
inline constexpr uint64_t FRAME_US = 16'667;

// Adds the cost of a call. A call that is no drawing waits (and presents if due) when the emulated
// time is ahead; a drawing call leaves the wait to the next such call or drops it at a key wait.
void charge(const CallCost& cost, uint64_t pixels = 0);
// Adds the cost of a call without waiting: the wait, and a present that may come with it, fall
// to the next call.
void chargeWithoutWait(const CallCost& cost);
// The program starts to wait for a key (a blocking read, a wait with a time limit): drawing time
// that no tone, clock read or delay has seen since the last key wait is dropped, so a screen
// without an animation is there at once.
void dropUnseenDrawingTime();
// While one lives, the empty polls of the polling loop running now sleep until the BIOS tick
// count reaches the given tick (or a key arrives, or a frame falls due) instead of waking at every
// tick: a wait with a time limit then wakes only when something changes.
class PollDeadline {
public:
    explicit PollDeadline(long tick);
    ~PollDeadline();
    PollDeadline(const PollDeadline&) = delete;
    PollDeadline& operator=(const PollDeadline&) = delete;

private:
    long previous_;
};
// Brings the emulated time up to the backend clock if the clock is ahead.
void syncEmulatedTime();
// Presents the framebuffer if it is dirty and a frame has passed since the last present.
void presentIfDue();
// Backend time at which a dirty framebuffer falls due to be presented; the largest time when
// nothing waits to be shown. Long waits wake up then, so that they never hide a drawing.
uint64_t nextPresentUs();
// Presents the framebuffer if it is dirty, now.
void presentIfDirty();

}  // namespace platform
