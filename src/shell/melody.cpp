// Note pitches and the tunes of the greeting and the title screen.
#include "shell/melody.h"

#include <cmath>
#include <cstdint>

#include "platform/bios.h"

namespace shell {

// clang-format off
const std::array<GreetingNote, 10> GREETING_MELODY = {{
    {3, 2}, {6, 2}, {10, 2}, {6, 2}, {8, 4}, {6, 2}, {5, 2}, {10, 4}, {8, 4}, {3, 8},
}};
// clang-format on

// The opening bars of a well-known piano piece, a brighter middle episode and the theme again.
// clang-format off
const std::array<int16_t, 256> TITLE_MELODY = {
    19, 18, 19, 18, 19, 14, 17, 15, 12, -5, 0,  3,  7,  12, 14, -5,
    -1, 7,  11, 14, 15, -5, 0,  7,  19, 18, 19, 18, 19, 14, 17, 15,
    12, -5, 0,  3,  7,  12, 14, -5, -1, 7,  15, 14, 12, -5, 0,  7,
    14, 15, 17, 19, 3,  10, 15, 22, 20, 19, -2, 2,  10, 20, 19, 17,
    0,  7,  12, 19, 17, 15, -5, 7,  12, 17, 15, 14, 7,  19, 31, 30,
    31, 30, 31, 19, 18, 19, 18, 19, 18, 19, 18, 19, 18, 19, 14, 17,
    15, 12, -5, 0,  3,  7,  12, 14, -5, -1, 7,  11, 14, 15, -5, 0,
    7,  19, 18, 19, 18, 19, 14, 17, 15, 12, -5, 0,  3,  7,  12, 14,
    -5, -1, 7,  15, 14, 12, -5, 0,  15, 20, 19, 17, 22, 20, 19, 17,
    15, 10, 15, 22, 24, 22, 20, 19, 17, 15, 14, 12, 3,  7,  10, 15,
    19, 22, 27, 24, 22, 20, 19, 17, 15, 14, 12, 11, 12, 14, 15, 17,
    19, 22, 19, 17, 15, 14, 12, 7,  -5, 0,  3,  7,  12, 14, 15, 17,
    19, 23, 24, 26, 27, 29, 31, 29, 27, 26, 24, 23, 22, 20, 19, 17,
    15, 14, 12, 11, 7,  19, 31, 30, 31, 30, 31, 19, 18, 19, 18, 19,
    18, 19, 18, 19, 18, 19, 14, 17, 15, 12, -5, 0,  3,  7,  12, 14,
    -5, -1, 7,  15, 14, 12, -5, 0,  3,  7,  12, 3,  -1, -5, 0,  MELODY_END,
};
// clang-format on

unsigned notePitchHz(int16_t semitone) {
    // Single precision on purpose: the rounding of the factor decides the truncated pitch.
    static const float semitoneFactor = static_cast<float>(std::log(2.0) / 12.0);
    const float ratio = static_cast<float>(std::exp(static_cast<double>(semitone) * semitoneFactor));
    return static_cast<unsigned>(440.0 * ratio);
}

void playNote(int16_t semitone, unsigned durationMs) {
    bios::sound(notePitchHz(semitone));
    bios::delay(durationMs);
    bios::nosound();
}

int16_t slowerTempo(int16_t tempoMs) {
    // Held at the largest 16-bit value: a longer note would overflow the tempo.
    const double longer = tempoMs * TEMPO_FACTOR;
    return longer >= INT16_MAX ? INT16_MAX : static_cast<int16_t>(longer);
}

int16_t fasterTempo(int16_t tempoMs) { return static_cast<int16_t>(tempoMs / TEMPO_FACTOR); }

}  // namespace shell
