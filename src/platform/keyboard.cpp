// The BIOS keyboard: a type-ahead buffer of 15 keys fed by the backend, read by bioskey.
#include <array>

#include "platform/bios.h"
#include "platform/pacing.h"
#include "platform/private/backend.h"
#include "platform/private/core_reset.h"

namespace platform {
namespace {

// One slot stays free, as in the BIOS ring of 16 words: 15 keys of type-ahead.
constexpr int RING = 16;
std::array<uint16_t, RING> ring{};
int head = 0;  // next key to read
int tail = 0;  // next free slot

}  // namespace

void pushKey(uint16_t code) {
    // A waiting 0 would read as "no key" to bioskey(1) and stop the emptying of the buffer.
    if (code == 0) return;
    const int next = (tail + 1) % RING;
    if (next == head) return;  // full: the key is lost
    ring[tail] = code;
    tail = next;
}

int keysWaiting() { return (tail - head + RING) % RING; }

void resetKeyboard() { head = tail = 0; }

}  // namespace platform

namespace bios {

int bioskey(int cmd) {
    using namespace platform;
    if (cmd == 1) {
        idleYield();
        return keysWaiting() > 0 ? ring[head] : 0;
    }
    dropUnseenDrawingTime();
    presentIfDue();
    backend().pollInput();
    if (keysWaiting() == 0) presentIfDirty();
    while (keysWaiting() == 0) {
        backend().waitForKey();
        presentIfDue();
    }
    syncEmulatedTime();
    const uint16_t code = ring[head];
    head = (head + 1) % RING;
    return code;
}

}  // namespace bios
