// Emulated time and presenting.
#include "platform/pacing.h"

#include "platform/backend.h"
#include "platform/graphics_state.h"

namespace platform {

namespace {

uint64_t emulatedNs = 0;      // the program's time; never behind the backend clock once synced
uint64_t lastPresentUs = 0;   // backend time of the last present
bool presentedOnce = false;


void present(uint64_t nowUs) {
    backend().present(framebuffer());
    drawingFramebuffer().dirty = false;
    lastPresentUs = nowUs;
    presentedOnce = true;
}

}  // namespace

void syncEmulatedTime() {
    const uint64_t nowNs = backend().nowUs() * 1000;
    if (emulatedNs < nowNs) emulatedNs = nowNs;
}

uint64_t emulatedUs() {
    syncEmulatedTime();
    return emulatedNs / 1000;
}

void charge(const CallCost& cost, uint64_t pixels) {
    syncEmulatedTime();
    emulatedNs += cost.callNs + cost.pixelNs * pixels;
    const uint64_t targetUs = emulatedNs / 1000;
    if (targetUs > backend().nowUs() + PACING_SLACK_US) {
        backend().waitUntilUs(targetUs);
        presentIfDue();
    }
}

void presentIfDue() {
    if (!framebuffer().dirty) return;
    const uint64_t now = backend().nowUs();
    if (!presentedOnce || now >= lastPresentUs + FRAME_US) present(now);
}

uint64_t nextPresentUs() {
    if (!framebuffer().dirty) return UINT64_MAX;
    return presentedOnce ? lastPresentUs + FRAME_US : 0;
}

void presentIfDirty() {
    if (framebuffer().dirty) present(backend().nowUs());
}

void markDirty() { drawingFramebuffer().dirty = true; }

constexpr uint64_t IDLE_YIELD_US = 5'000;

void idleYield() {
    presentIfDue();
    backend().pollInput();
    if (keysWaiting() > 0) return;
    // Long enough that a polling loop costs well under 1 % of a core, far below the BIOS
    // tick of 55 ms; a key ends the wait at once.
    backend().waitUntilUs(backend().nowUs() + IDLE_YIELD_US);
    syncEmulatedTime();
}

void resetPacing() {
    emulatedNs = backend().nowUs() * 1000;
    lastPresentUs = 0;
    presentedOnce = false;
}

}  // namespace platform
