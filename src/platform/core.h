// The platform core's services to its backends and to the program's entry point: the
// framebuffer, the keyboard buffer, the emulated adapter, emulated time and the whole-core reset.
#pragma once

#include <cstdint>

#include "platform/framebuffer.h"

namespace platform {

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

// A device stand-in (a simulated sound card) waits until the backend clock reaches untilUs:
// what falls due is presented and timed keys arrive on the way; the emulated time then catches
// up with the clock.
void waitForClockUs(uint64_t untilUs);

// A key poll: presents if due and hands waiting input on; a polling loop that found no key
// sleeps until the clock's next tick or the next frame, whichever comes first. Serial polling
// loops call it too.
void idleYield();

}  // namespace platform
