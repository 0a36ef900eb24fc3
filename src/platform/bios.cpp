// BIOS time of day, the speaker and delays, on the backend's clock.
#include <algorithm>
#include <cstdint>

#include "platform/bios.h"
#include "platform/pacing.h"
#include "platform/private/backend.h"

namespace bios {

long biostime(int /*cmd*/, long /*newTime*/) {
    platform::charge(platform::COSTS.clock);
    // 18.2 ticks per second, in integers so that a tick falls exactly on its microsecond.
    return static_cast<long>(platform::emulatedUs() * 182 / 10'000'000);
}

void sound(unsigned hertz) {
    platform::backend().speaker(platform::emulatedUs(), hertz);
    platform::charge(platform::COSTS.speaker);
}

void nosound() {
    platform::backend().speaker(platform::emulatedUs(), 0);
    // No wait here: a present or a late wake-up between an off and the on that follows at once
    // would be heard as a dropout.
    platform::chargeWithoutWait(platform::COSTS.speaker);
}

void delay(unsigned milliseconds) {
    using namespace platform;
    presentIfDue();
    const uint64_t until = emulatedUs() + static_cast<uint64_t>(milliseconds) * 1000;
    while (backend().nowUs() < until) {
        // A drawing made just before the delay is shown when its frame comes, not at the end.
        backend().waitUntilUs(std::min(until, nextPresentUs()));
        presentIfDue();
    }
    syncEmulatedTime();
}

}  // namespace bios
