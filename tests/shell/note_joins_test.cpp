// The opening tunes on the tone log: each note starts where the one before stops, so the
// greeting, the title melody and the growing name sound joined, and a pass keeps its tempo.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "backends/headless/harness.h"
#include "platform/bios.h"
#include "platform/pacing.h"
#include "shell/melody.h"
#include "shell/opening_screens.h"
#include "shell/program.h"
#include "shell_fixture.h"

namespace {

using shell_test::keyAt;

class NoteJoins : public shell_test::ShellTest {};

constexpr uint64_t SPEAKER_CALL_US = platform::COSTS.speaker.callNs / 1000;

struct Note {
    uint64_t onUs;
    uint64_t offUs;
    unsigned hertz;
};

// The notes of the tone log: each tone from its sound to the nosound (or next sound) after it.
std::vector<Note> notes() {
    std::vector<Note> out;
    for (const headless::ToneEntry& t : headless::toneLog()) {
        if (!out.empty() && out.back().offUs == 0) out.back().offUs = t.atUs;
        if (t.hertz != 0) out.push_back({t.atUs, 0, t.hertz});
    }
    return out;
}

// Every note after the first starts within one speaker call of the end of the one before.
void expectJoined(const std::vector<Note>& played, std::size_t count) {
    ASSERT_GE(played.size(), count);
    uint64_t widest = 0;
    for (std::size_t k = 1; k < count; ++k) {
        ASSERT_GE(played[k].onUs, played[k - 1].offUs) << "note " << k;
        const uint64_t gap = played[k].onUs - played[k - 1].offUs;
        EXPECT_LE(gap, SPEAKER_CALL_US) << "silence before note " << k << " (" << played[k].hertz << " Hz)";
        if (gap > widest) widest = gap;
    }
    std::printf("widest gap between notes: %llu us\n", static_cast<unsigned long long>(widest));
}

TEST_F(NoteJoins, GreetingNotesFollowEachOtherWithoutSilence) {
    startScreen();
    // During the last note of the first pass (the melody lasts 4.8 s).
    keyAt(4.7, bios::KEY_ENTER);
    shell::showWelcome();
    const auto played = notes();
    ASSERT_EQ(played.size(), shell::GREETING_MELODY.size());
    expectJoined(played, played.size());
    for (std::size_t k = 0; k < played.size(); ++k) {
        const uint64_t lengthUs = uint64_t(shell::GREETING_MELODY[k].units) * shell::GREETING_UNIT_MS * 1000;
        EXPECT_GE(played[k].offUs - played[k].onUs, lengthUs) << "note " << k;
        EXPECT_LE(played[k].offUs - played[k].onUs, lengthUs + SPEAKER_CALL_US) << "note " << k;
    }
}

TEST_F(NoteJoins, TitleMelodyJoinsItsNotesAndKeepsItsTempo) {
    startScreen();
    // In the second pass: the first pass, its pause of 1 s, and a few notes more.
    keyAt(48.0, bios::KEY_ESC);
    ASSERT_EQ(shell::showTitle(), 0);
    const auto played = notes();
    constexpr std::size_t PASS = 255;
    ASSERT_GT(played.size(), PASS);
    expectJoined(played, PASS);
    const double passS = (played[PASS - 1].offUs - played[0].onUs) / 1e6;
    std::printf("one pass of the title melody: %.3f s\n", passS);
    const double tempoS = shell::TITLE_TEMPO_START_MS / 1000.0;
    EXPECT_GE(passS, PASS * tempoS);
    EXPECT_LE(passS, PASS * (tempoS + 2 * SPEAKER_CALL_US / 1e6));
    // The pause between the passes is one second in whole ticks, not more.
    const double pauseS = (played[PASS].onUs - played[PASS - 1].offUs) / 1e6;
    EXPECT_GE(pauseS, 1.0);
    EXPECT_LT(pauseS, 1.0 + 2 / 18.2);
}

TEST_F(NoteJoins, UniversityGrowthClicksFollowEachOtherIntoItsTone) {
    startScreen();
    tests::runUntilScriptEnds([] { shell::showUniversity(); });
    const auto played = notes();
    // Eleven sizes for each of the three lines, then the closing tone.
    ASSERT_EQ(played.size(), 34u);
    expectJoined(played, played.size());
    EXPECT_EQ(played.back().hertz, 88u);
}

}  // namespace
