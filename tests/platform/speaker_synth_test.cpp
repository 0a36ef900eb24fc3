// The speaker's sound: changes at their exact sample, short tones heard, late bursts keep their rhythm.
#include "platform/private/speaker_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int RATE = 48000;
constexpr int PER_MS = RATE / 1000;

std::vector<float> renderMs(platform::SpeakerSynth& synth, int ms, double startUs = 0) {
    std::vector<float> out(static_cast<std::size_t>(ms * PER_MS));
    synth.render(out.data(), static_cast<int>(out.size()), startUs);
    return out;
}

double rms(const std::vector<float>& s, int fromMs, int toMs) {
    double sum = 0;
    for (int i = fromMs * PER_MS; i < toMs * PER_MS; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / ((toMs - fromMs) * PER_MS));
}

// Half periods counted as the wave crosses zero.
int signChanges(const std::vector<float>& s, int fromMs, int toMs) {
    int n = 0;
    for (int i = fromMs * PER_MS + 1; i < toMs * PER_MS; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
    return n;
}

TEST(SpeakerSynth, SilenceIsZero) {
    platform::SpeakerSynth synth(RATE);
    for (float v : renderMs(synth, 20)) ASSERT_EQ(v, 0.0f);
}

TEST(SpeakerSynth, AChangeSoundsFromItsOwnSampleNotFromTheBuffer) {
    platform::SpeakerSynth synth(RATE);
    synth.schedule(3000, 1000);
    const auto s = renderMs(synth, 10);
    int first = -1;
    for (int i = 0; i < int(s.size()) && first < 0; ++i)
        if (s[i] != 0.0f) first = i;
    EXPECT_GE(first, 3 * PER_MS);
    EXPECT_LE(first, 3 * PER_MS + 2);
}

TEST(SpeakerSynth, TonesWithinOneBufferKeepTheirFrequencies) {
    platform::SpeakerSynth synth(RATE);
    synth.schedule(0, 500);
    synth.schedule(20000, 2000);
    synth.schedule(40000, 0);
    const auto s = renderMs(synth, 60);
    EXPECT_NEAR(signChanges(s, 2, 20), 18, 2);   // 500 Hz over 18 ms
    EXPECT_NEAR(signChanges(s, 22, 40), 72, 3);  // 2000 Hz over 18 ms
}

TEST(SpeakerSynth, AVeryShortToneIsStillAClick) {
    platform::SpeakerSynth synth(RATE);
    synth.schedule(1000, 880);
    synth.schedule(1100, 0);
    const auto s = renderMs(synth, 10);
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.15f);
}

TEST(SpeakerSynth, StartAndStopHaveNoStepAndTheOutputSettlesToZero) {
    platform::SpeakerSynth synth(RATE);
    synth.schedule(0, 300);
    synth.schedule(50000, 0);
    const auto s = renderMs(synth, 400);
    // A square wave's own edges are band-limited over two samples; no start or stop step is larger.
    float jump = 0;
    for (std::size_t i = 1; i < s.size(); ++i) jump = std::max(jump, std::fabs(s[i] - s[i - 1]));
    EXPECT_LT(jump, 0.45f);
    EXPECT_LT(std::fabs(s.back()), 1e-3f);
    EXPECT_LT(rms(s, 300, 400), 1e-3);
}

TEST(SpeakerSynth, LateChangesKeepTheirSpacing) {
    platform::SpeakerSynth synth(RATE);
    synth.schedule(0, 1000);
    synth.schedule(20000, 0);
    // Rendered a whole second after the stamps: the tone still lasts 20 ms.
    const auto s = renderMs(synth, 60, 1e6);
    EXPECT_GT(rms(s, 2, 18), 0.1);
    EXPECT_LT(rms(s, 30, 60), 0.02);
}

TEST(SpeakerSynth, ALateLongToneKeepsItsLength) {
    // A stream that started 300 ms late plays a 600 ms tone, whose end is stamped while it sounds.
    platform::SpeakerSynth synth(RATE);
    synth.schedule(0, 1000);
    std::vector<float> s;
    for (int ms = 300; ms < 1300; ms += 10) {
        if (ms == 600) synth.schedule(600'000, 0);
        const auto part = renderMs(synth, 10, ms * 1000.0);
        s.insert(s.end(), part.begin(), part.end());
    }
    EXPECT_GT(rms(s, 550, 595), 0.1);  // still sounding until 600 ms after its start
    EXPECT_LT(rms(s, 610, 1000), 0.02);
}

TEST(SpeakerSynth, MutedIsSilentAndUnmutingBringsTheToneBack) {
    platform::SpeakerSynth synth(RATE);
    synth.setMuted(true);
    synth.schedule(0, 1000);
    auto s = renderMs(synth, 20);
    EXPECT_LT(rms(s, 0, 20), 1e-3);
    synth.setMuted(false);
    s = renderMs(synth, 20, 20000);
    EXPECT_GT(rms(s, 5, 20), 0.1);
}

TEST(SpeakerSynth, AToneStartedAndStoppedWhileMutedLeavesNothingForTheUnmute) {
    for (uint64_t lengthUs : {100u, 30000u}) {
        platform::SpeakerSynth synth(RATE);
        synth.setMuted(true);
        synth.schedule(1000, 880);
        synth.schedule(1000 + lengthUs, 0);
        renderMs(synth, 40);
        synth.setMuted(false);
        for (float v : renderMs(synth, 40, 40000)) ASSERT_EQ(v, 0.0f) << "tone of " << lengthUs << " us";
    }
}

// Samples of a steady square wave near zero are only those of its edges.
int quietSamples(const std::vector<float>& s, int fromMs, int toMs) {
    int n = 0;
    for (int i = fromMs * PER_MS; i < toMs * PER_MS; ++i) n += std::fabs(s[i]) < 0.2f;
    return n;
}

TEST(SpeakerSynth, AnOffRightBeforeAnOnIsAChangeOfPitchWithoutADip) {
    platform::SpeakerSynth synth(RATE);
    synth.schedule(0, 500);
    synth.schedule(20000, 0);
    synth.schedule(20380, 600);
    synth.schedule(40000, 0);
    const auto s = renderMs(synth, 60);
    // As many quiet samples around the change as over a stretch of the steady tone.
    EXPECT_LE(quietSamples(s, 19, 23), quietSamples(s, 10, 14) + 2);
    EXPECT_NEAR(signChanges(s, 22, 38), 19, 2);  // 600 Hz over 16 ms
    // A real pause is still a pause: the tone fades out and comes back.
    platform::SpeakerSynth paused(RATE);
    paused.schedule(0, 500);
    paused.schedule(20000, 0);
    paused.schedule(25000, 600);
    const auto p = renderMs(paused, 30);
    EXPECT_LT(rms(p, 21, 25), 0.01);
}

}  // namespace
