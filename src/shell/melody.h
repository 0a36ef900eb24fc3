// Speaker tunes of the opening screens: note pitches, the two melodies and the title tempo.
#pragma once

#include <array>
#include <cstdint>

namespace shell {

// A note of the greeting: semitones from the 440 Hz A and a length in units of 150 ms.
struct GreetingNote {
    int16_t semitone = 0;
    int16_t units = 0;
};

constexpr int16_t GREETING_UNIT_MS = 150;
constexpr int16_t MELODY_END = 100;
constexpr int16_t TITLE_TEMPO_START_MS = 180;
constexpr double TEMPO_FACTOR = 1.1;

extern const std::array<GreetingNote, 10> GREETING_MELODY;
// 255 notes of equal length, then MELODY_END.
extern const std::array<int16_t, 256> TITLE_MELODY;

// Speaker frequency of a note given in semitones from the 440 Hz A, computed in single precision.
unsigned notePitchHz(int16_t semitone);
// Speaker on at the pitch for the duration, then off.
void playNote(int16_t semitone, unsigned durationMs);
// The title melody's tempo after UP (longer notes) and after DOWN (shorter notes), truncated.
int16_t slowerTempo(int16_t tempoMs);
int16_t fasterTempo(int16_t tempoMs);

}  // namespace shell
