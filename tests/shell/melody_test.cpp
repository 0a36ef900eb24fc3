// Note pitches, the melody tables and the title tempo steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "shell/melody.h"

namespace {

// Checks the pure functions and constant tables behind the opening tunes, with no screen, speaker
// or clock involved. Semitone numbers count from 440 Hz, and the greeting test passes its table
// through the same pitch function that the first test pins down. The tempo tests feed each result
// back in as the next input, so truncation carries over from step to step.
struct PitchCase {
    int16_t semitone;
    unsigned hertz;
};

// Semitone 10 gives 440 * 2^(10/12) = 783.99, hence 783.
TEST(NotePitch, TruncatesTheSinglePrecisionPower) {
    // 783 and 329 rather than the rounded 784 and 330: the pitch is truncated.
    // clang-format off
    const std::array<PitchCase, 9> cases = {{
        {0, 440}, {3, 523}, {10, 783}, {12, 880}, {-5, 329}, {6, 622}, {8, 698}, {5, 587}, {31, 2637},
    }};
    // clang-format on
    for (const PitchCase& c : cases) EXPECT_EQ(shell::notePitchHz(c.semitone), c.hertz) << "semitone " << c.semitone;
}

TEST(GreetingMelody, PlaysTheTenNotesOfTheTable) {
    const std::array<unsigned, 10> pitches = {523, 622, 783, 622, 698, 622, 587, 783, 698, 523};
    const std::array<int16_t, 10> units = {2, 2, 2, 2, 4, 2, 2, 4, 4, 8};
    for (std::size_t i = 0; i < pitches.size(); ++i) {
        EXPECT_EQ(shell::notePitchHz(shell::GREETING_MELODY[i].semitone), pitches[i]) << "note " << i + 1;
        EXPECT_EQ(shell::GREETING_MELODY[i].units, units[i]) << "note " << i + 1;
    }
}

// The range limits -5 and 31 are both pitch cases above, 329 Hz and 2637 Hz.
TEST(TitleMelody, HasTheOpeningBarsThen255NotesInRangeAndTheEndMark) {
    const std::array<int16_t, 47> opening = {19, 18, 19, 18, 19, 14, 17, 15, 12, -5, 0,  3,  7,  12, 14, -5,
                                             -1, 7,  11, 14, 15, -5, 0,  7,  19, 18, 19, 18, 19, 14, 17, 15,
                                             12, -5, 0,  3,  7,  12, 14, -5, -1, 7,  15, 14, 12, -5, 0};
    EXPECT_TRUE(std::equal(opening.begin(), opening.end(), shell::TITLE_MELODY.begin()));
    EXPECT_EQ(shell::TITLE_MELODY[255], shell::MELODY_END);
    const auto notesEnd = shell::TITLE_MELODY.begin() + 255;
    // The search returns its end iterator only when no earlier entry equals the end mark, which
    // would cut the tune short.
    EXPECT_EQ(std::find(shell::TITLE_MELODY.begin(), notesEnd, shell::MELODY_END), notesEnd);
    EXPECT_EQ(*std::min_element(shell::TITLE_MELODY.begin(), notesEnd), -5);
    EXPECT_EQ(*std::max_element(shell::TITLE_MELODY.begin(), notesEnd), 31);
}

TEST(TitleTempo, DownShortensTheNotesByTheFactorTruncated) {
    int16_t tempo = shell::TITLE_TEMPO_START_MS;
    const std::array<int16_t, 4> expected = {180, 163, 148, 134};
    for (int16_t value : expected) {
        // Compared before stepping, so 180 is the starting tempo itself; then 180 / 1.1 = 163.6
        // gives 163, and 163 / 1.1 = 148.2 gives 148.
        EXPECT_EQ(tempo, value);
        tempo = shell::fasterTempo(tempo);
    }
}

TEST(TitleTempo, UpLengthensAndZeroStaysZero) {
    EXPECT_EQ(shell::slowerTempo(180), 198);
    // 163 * 1.1 = 179.3, cut to 179, so a step down and a step up from 180 do not cancel out.
    EXPECT_EQ(shell::slowerTempo(163), 179);
    EXPECT_EQ(shell::fasterTempo(0), 0);
    EXPECT_EQ(shell::slowerTempo(0), 0);
    // Down from 1 reaches 0, after which neither key changes the tempo again.
    EXPECT_EQ(shell::fasterTempo(1), 0);
}

TEST(TitleTempo, UpStopsAtTheLargestSixteenBitTempo) {
    int16_t tempo = shell::TITLE_TEMPO_START_MS;
    // Growth by a tenth reaches the limit after about 55 steps; the remaining ones show that it
    // holds there without wrapping negative.
    for (int i = 0; i < 100; ++i) tempo = shell::slowerTempo(tempo);
    EXPECT_EQ(tempo, INT16_MAX);
}

}  // namespace
