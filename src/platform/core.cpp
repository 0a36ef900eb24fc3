// The reset of the whole core.
#include "platform/core.h"

#include "platform/graphics_state.h"
#include "platform/pacing.h"

namespace platform {

void resetCore(unsigned long farHeapLimitBytes) {
    resetGraphics();
    resetKeyboard();
    resetFarHeap(farHeapLimitBytes);
    resetPacing();
}

}  // namespace platform
