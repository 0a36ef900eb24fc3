// The reset of the whole core, and the wait of a device stand-in.
#include "platform/core.h"

#include "platform/pacing.h"
#include "platform/private/backend.h"
#include "platform/private/core_reset.h"

namespace platform {

void resetCore(unsigned long farHeapLimitBytes) {
    resetGraphics();
    resetKeyboard();
    resetFarHeap(farHeapLimitBytes);
    resetPacing();
}

void waitForClockUs(uint64_t untilUs) {
    while (backend().nowUs() < untilUs) {
        presentIfDue();
        backend().waitUntilUs(untilUs);
    }
    syncEmulatedTime();
}

}  // namespace platform
