// Keyboard buffer, key script, clock ticks, speaker, delays and the far heap.
#include <vector>

#include "platform/farheap.h"
#include "platform/pacing.h"
#include "platform/private/backend.h"
#include "support/headless_test.h"

namespace {

// Tests of the keyboard, clock, speaker and heap calls under the headless backend. Its clock is
// virtual, so times can be compared to the microsecond.
class Bios : public tests::HeadlessTest {};

TEST_F(Bios, BufferHoldsFifteenKeysAndDropsTheRest) {
    // The codes are consecutive, so reading them back shows that the first fifteen stay in order
    // and the last five are lost.
    for (int i = 0; i < 20; ++i) platform::pushKey(static_cast<uint16_t>(0x1E61 + i));
    EXPECT_EQ(platform::keysWaiting(), 15);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(bios::bioskey(0), 0x1E61 + i);
    EXPECT_EQ(platform::keysWaiting(), 0);
    // A NUL byte typed on the console is no key: it would look like an empty buffer.
    platform::pushKey(0);
    EXPECT_EQ(platform::keysWaiting(), 0);
}

// Argument 1 looks at the next key and gives 0 when there is none; argument 0 takes the key out.
TEST_F(Bios, PeekLeavesTheKeyInTheBuffer) {
    platform::pushKey(bios::KEY_F1);
    EXPECT_EQ(bios::bioskey(1), bios::KEY_F1);
    EXPECT_EQ(bios::bioskey(1), bios::KEY_F1);
    EXPECT_EQ(bios::bioskey(0), bios::KEY_F1);
    EXPECT_EQ(bios::bioskey(1), 0);
}

TEST_F(Bios, ScriptKeysComeOneByOneAsTheyAreRead) {
    headless::pushKeys({bios::KEY_DOWN, bios::KEY_ENTER});
    // Typed text arrives as key codes with the scan code in the high byte and the character in the
    // low one: 'a' is 0x1E61, '1' is 0x0231.
    headless::typeText("a1 ");
    EXPECT_EQ(bios::bioskey(0), bios::KEY_DOWN);
    EXPECT_EQ(bios::bioskey(0), bios::KEY_ENTER);
    EXPECT_EQ(bios::bioskey(0), 0x1E61);
    EXPECT_EQ(bios::bioskey(0), 0x0231);
    EXPECT_EQ(bios::bioskey(0), bios::KEY_SPACE);
    // The script is used up, so a sixth blocking read cannot be served and ends the run.
    EXPECT_TRUE(tests::runUntilScriptEnds([] { bios::bioskey(0); }));
}

TEST_F(Bios, EmptyingTheBufferDoesNotSwallowTheScript) {
    headless::pushKeys({bios::KEY_ESC});
    // Each pass peeks once and finds nothing. Five empty peeks are fewer than the ten after which
    // a polling loop is given the next script key.
    for (int flush = 0; flush < 5; ++flush)
        while (bios::bioskey(1)) bios::bioskey(0);
    EXPECT_EQ(bios::bioskey(0), bios::KEY_ESC);
}

TEST_F(Bios, SlowPollingGetsOnlyTimedKeys) {
    headless::pushKeys({bios::KEY_ESC});
    // Twenty empty peeks would be enough in a tight loop; with a delay between them they do not
    // count as waiting for a key.
    for (int note = 0; note < 20; ++note) {
        bios::delay(50);
        EXPECT_EQ(bios::bioskey(1), 0);
    }
    // Starts again with the clock at zero and without the untimed key, since pushKeyAt takes a
    // time on that clock.
    headless::install();
    headless::pushKeyAt(120'000, bios::KEY_ESC);
    int notes = 0;
    while (!bios::bioskey(1)) {
        bios::delay(50);
        ++notes;
    }
    // The peeks at 0, 50 and 100 ms come before the key's 120 ms; the one at 150 ms finds it.
    EXPECT_EQ(notes, 3);
}

TEST_F(Bios, PollingWaitGetsTheNextKeySoon) {
    headless::pushKeys({bios::KEY_ENTER});
    int polls = 0;
    while (!bios::bioskey(1)) ++polls;
    // The first empty polls of a loop cost no time; the first that waits gets the key at once.
    EXPECT_EQ(polls, 10);
    EXPECT_EQ(headless::nowUs(), 0u);
    EXPECT_EQ(bios::bioskey(0), bios::KEY_ENTER);
}

TEST_F(Bios, PollingLoopWakesOncePerClockTick) {
    // A timed wait as the program writes it: it polls until the tick count has moved on 18 times.
    const long start = bios::biostime(0, 0);
    int polls = 0;
    while (bios::biostime(0, 0) - start < 18) {
        EXPECT_EQ(bios::bioskey(1), 0);
        ++polls;
    }
    // Ten polls cost nothing, then one wake-up per tick: the count cannot change sooner.
    EXPECT_LE(polls, 10 + 18);
    // 18 ticks take about 0.989 s and 19 about 1.044 s; the loop has to end between the two.
    EXPECT_GE(headless::nowUs(), 18 * 1'000'000u / 18.2);
    EXPECT_LT(headless::nowUs(), 19 * 1'000'000u / 18.2);
}

TEST_F(Bios, PollingWaitGetsATimedKeyAtItsTime) {
    headless::pushKeyAt(500'000, bios::KEY_ENTER);
    while (!bios::bioskey(1)) {
    }
    EXPECT_GE(headless::nowUs(), 500'000u);
    EXPECT_LT(headless::nowUs(), 502'000u);
}

TEST_F(Bios, BlockingReadJumpsToATimedKey) {
    headless::pushKeyAt(2'500'000, bios::KEY_ESC);
    // With nothing in the buffer, the read moves the clock straight to the key's time instead of
    // polling towards it.
    EXPECT_EQ(bios::bioskey(0), bios::KEY_ESC);
    EXPECT_EQ(headless::nowUs(), 2'500'000u);
}

TEST_F(Bios, TimedKeyArrivesDuringADelay) {
    headless::pushKeyAt(300'000, bios::KEY_SPACE);
    bios::delay(200);
    EXPECT_EQ(bios::bioskey(1), 0);
    bios::delay(200);
    EXPECT_EQ(bios::bioskey(1), bios::KEY_SPACE);
    // The key at 300 ms does not cut the second delay short.
    EXPECT_GE(headless::nowUs(), 400'000u);
}

TEST_F(Bios, PollingForeverWithNoScriptEnds) {
    // The loop has no exit of its own; the backend ends it when no key can come any more.
    EXPECT_TRUE(tests::runUntilScriptEnds([] {
        for (;;) bios::bioskey(1);
    }));
}

TEST_F(Bios, ClockTicksAt18Point2PerSecond) {
    EXPECT_EQ(bios::biostime(0, 0), 0);
    // 1.043 s is 18.98 ticks, and a tick counts only when complete.
    bios::delay(1043);
    EXPECT_EQ(bios::biostime(0, 0), 18);
    bios::delay(1);
    EXPECT_EQ(bios::biostime(0, 0), 19);  // 19 ticks are 1.04396 s
    // 1044 ms have already passed, so this brings the clock to one minute: 60 * 18.2 is 1092.
    bios::delay(60'000 - 1044);
    EXPECT_EQ(bios::biostime(0, 0), 1092);
}

TEST_F(Bios, DelayWaitsOnTheVirtualClock) {
    const uint64_t start = headless::nowUs();
    bios::delay(250);
    EXPECT_EQ(headless::nowUs() - start, 250'000u);
}

TEST_F(Bios, SpeakerCallsAreLoggedAtTheirTime) {
    bios::sound(440);
    bios::delay(100);
    bios::nosound();
    const auto& tones = headless::toneLog();
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].hertz, 440u);
    // Silence is logged as a tone of 0 hertz.
    EXPECT_EQ(tones[1].hertz, 0u);
    EXPECT_GE(tones[1].atUs - tones[0].atUs, 100'000u);
    EXPECT_LT(tones[1].atUs - tones[0].atUs, 101'000u);
}

TEST_F(Bios, KeyReadPresentsTheDrawing) {
    tests::startGraphics();
    const int before = headless::presentCount();
    bgi::line(0, 0, 5, 5);
    headless::pushKeys({bios::KEY_ESC});
    // Waiting for a key shows what was drawn so far, so the user sees the screen that the key
    // answers.
    bios::bioskey(0);
    EXPECT_GT(headless::presentCount(), before);
}

TEST_F(Bios, LongDelayShowsTheDrawingWhenItsFrameComes) {
    tests::startGraphics();
    bgi::line(0, 0, 5, 5);
    platform::presentIfDirty();
    const uint64_t shown = headless::lastPresentUs();
    // Drawn within the frame of that present: it is not due yet when the delay starts.
    bgi::line(0, 9, 5, 9);
    bios::delay(1000);
    // The drawing may wait for the rest of its frame, plus 1 ms, but not for the end of the delay.
    EXPECT_LE(headless::lastPresentUs(), shown + platform::FRAME_US + 1000);
    EXPECT_GE(headless::nowUs() - shown, 1'000'000u);
}

class LimitedHeap : public tests::HeadlessTest {
protected:
    headless::Options options() const override { return {.farHeapLimitBytes = 1000}; }
};

TEST_F(LimitedHeap, AllocationBeyondTheLimitFails) {
    void* a = dos::farmalloc(600);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(dos::farmalloc(600), nullptr);
    // Fills the limit exactly, 600 + 400, which also shows that the refused request was not
    // counted.
    void* b = dos::farmalloc(400);
    EXPECT_NE(b, nullptr);
    dos::farfree(a);
    // Fits only if freeing the first block gave back its 600 bytes.
    void* c = dos::farmalloc(600);
    EXPECT_NE(c, nullptr);
    dos::farfree(b);
    dos::farfree(c);
    dos::farfree(nullptr);
    EXPECT_EQ(dos::farmalloc(1001), nullptr);
}

TEST_F(Bios, UnlimitedHeapGivesWritableBlocks) {
    auto* block = static_cast<unsigned char*>(dos::farmalloc(70'000));
    ASSERT_NE(block, nullptr);
    // The last byte lies beyond 64 KiB, so the block has to be reachable by a plain index past a
    // 16-bit offset.
    block[69'999] = 1;
    dos::farfree(block);
}

TEST_F(Bios, BlockLargerThanConventionalMemoryFails) {
    // One block is bounded by 640 KiB even where the options set no limit; exactly 640 KiB is
    // still granted.
    EXPECT_EQ(dos::farmalloc(640UL * 1024 + 1), nullptr);
    EXPECT_EQ(dos::farmalloc(~0UL), nullptr);  // the size of a vector whose length overflowed
    void* block = dos::farmalloc(640UL * 1024);
    EXPECT_NE(block, nullptr);
    dos::farfree(block);
}

}  // namespace
