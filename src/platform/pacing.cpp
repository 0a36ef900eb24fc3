// Emulated time and presenting.
#include "platform/pacing.h"

#include <algorithm>

#include "platform/private/backend.h"
#include "platform/private/core_reset.h"
#include "platform/private/graphics_state.h"

namespace platform {

namespace {

uint64_t emulatedNs = 0;       // the program's time; never behind the backend clock once synced
uint64_t unseenDrawingNs = 0;  // drawing time in emulatedNs that nothing has heard or read yet
uint64_t lastPresentUs = 0;    // backend time of the last present
bool presentedOnce = false;

void present(uint64_t nowUs) {
    backend().present(framebuffer());
    drawingFramebuffer().dirty = false;
    drawingFramebuffer().dirtyRect = {};
    lastPresentUs = nowUs;
    presentedOnce = true;
}

void dropUnseen() {
    const uint64_t nowNs = backend().nowUs() * 1000;
    emulatedNs = std::max(nowNs, emulatedNs - unseenDrawingNs);
    unseenDrawingNs = 0;
}

// Waits (and presents if due) when the emulated time is ahead of the clock by more than the slack.
void waitForEmulatedTime(uint64_t slackUs = PACING_SLACK_US) {
    const uint64_t targetUs = emulatedNs / 1000;
    if (targetUs > backend().nowUs() + slackUs) {
        backend().waitUntilUs(targetUs);
        presentIfDue();
    }
}

}  // namespace

void syncEmulatedTime() {
    const uint64_t nowNs = backend().nowUs() * 1000;
    if (emulatedNs < nowNs) emulatedNs = nowNs;
}

uint64_t emulatedUs() {
    syncEmulatedTime();
    // Whoever asks for the time (a tone's stamp, a clock read, a delay, the serial link) makes
    // the drawing before it part of the program's time for good, and waits for it here: before
    // a tone's stamp, so that the present that may come with the wait never falls between an
    // off and the on after it.
    if (unseenDrawingNs > 0) {
        unseenDrawingNs = 0;
        waitForEmulatedTime(0);
    }
    return emulatedNs / 1000;
}

void charge(const CallCost& cost, uint64_t pixels) {
    syncEmulatedTime();
    const uint64_t ns = cost.callNs + cost.pixelNs * pixels;
    emulatedNs += ns;
    if (cost.drawing) {
        unseenDrawingNs += ns;
        return;
    }
    unseenDrawingNs = 0;
    waitForEmulatedTime();
}

void chargeWithoutWait(const CallCost& cost) {
    syncEmulatedTime();
    emulatedNs += cost.callNs;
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

namespace {

// A polling loop sleeps after ten empty polls in a row: those cost no time, so that a
// poll between two notes, or a few while the buffer is emptied, add no silence and no delay.
constexpr int FREE_POLLS = 10;
// Polls closer together than this in emulated time form a loop (clock reads at most between
// them); a poll after real work, or after one that found a key, starts counting again.
constexpr uint64_t POLL_LOOP_GAP_NS = 100'000;

int emptyPolls = 0;  // empty polls in a row, each close after the one before
uint64_t lastPollNs = 0;

long pollDeadlineTick = -1;  // the running polling loop's end, -1 for none

// Backend time at which the BIOS tick count reaches the tick.
uint64_t tickStartUs(uint64_t tick) { return (tick * 10'000'000 + 181) / 182; }

// Backend time at which the BIOS tick count next changes.
uint64_t nextTickUs(uint64_t atUs) { return tickStartUs(atUs * 182 / 10'000'000 + 1); }

// When an empty poll at the time sleeps to: the next tick, or the loop's end if it has one.
uint64_t pollWakeUs(uint64_t atUs) {
    const uint64_t next = nextTickUs(atUs);
    if (pollDeadlineTick < 0) return next;
    return std::max(next, tickStartUs(static_cast<uint64_t>(pollDeadlineTick)));
}

}  // namespace

void idleYield() {
    presentIfDue();
    backend().pollInput();
    if (keysWaiting() > 0) {
        emptyPolls = 0;
        return;
    }
    emptyPolls =
        emptyPolls > 0 && emulatedNs >= lastPollNs && emulatedNs - lastPollNs < POLL_LOOP_GAP_NS ? emptyPolls + 1 : 1;
    if (emptyPolls > FREE_POLLS) {
        // Nothing a polling loop looks at changes before the next tick of the clock (or the end
        // of its time limit) or the next frame, so it sleeps until then; a key ends the wait.
        dropUnseen();
        backend().waitForKeyUntilUs(std::min(pollWakeUs(emulatedNs / 1000), nextPresentUs()));
        presentIfDue();
    }
    syncEmulatedTime();
    lastPollNs = emulatedNs;
}

PollDeadline::PollDeadline(long tick) : previous_(pollDeadlineTick) { pollDeadlineTick = tick < 0 ? -1 : tick; }

PollDeadline::~PollDeadline() { pollDeadlineTick = previous_; }

void dropUnseenDrawingTime() {
    dropUnseen();
    // With the drawing time gone, polls before and after the read could look like one polling
    // loop; a key read ends any loop.
    emptyPolls = 0;
}

void resetPacing() {
    emulatedNs = backend().nowUs() * 1000;
    unseenDrawingNs = 0;
    lastPresentUs = 0;
    presentedOnce = false;
    emptyPolls = 0;
    lastPollNs = 0;
    pollDeadlineTick = -1;
}

}  // namespace platform
