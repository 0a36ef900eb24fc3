// What the checks of a reading see on a real sound card, or in a sound server's loop: for each
// frequency and generator level, captures of the card with both inputs on the generator (or on a
// circuit), and the largest differences between their halves and of input 1's frequency, next
// to the tolerances that the checks would allow those captures. Run by hand:
//   build/bench/card_noise [DEVICE] [CAPTURES]      (DEVICE "" : the default card)
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "link/card_reading.h"
#include "link/measuring_unit.h"
#include "link/sound_card_unit.h"
#include "platform/bios.h"
#include "backends/sdl2/sound_card_device.h"
#include "platform/sound_card.h"

namespace {

struct Worst {
    double hertz = 0, amplitude = 0, phase = 0, noise = 0;
    double hertzShare = 0, amplitudeShare = 0, phaseShare = 0;  // of the tolerance given
};

}  // namespace

int main(int argc, char** argv) {
    const std::string device = argc > 1 ? argv[1] : "";
    const int captures = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    platform::useSoundCardBackend(&sdl2::card::soundCard());
    apparatus::chooseUnitNamed(apparatus::SOUND_CARD_WORD, device);
    if (apparatus::openSoundCard() != platform::SoundCardFault::NONE) {
        std::fprintf(stderr, "card_noise: the card does not open\n");
        return 1;
    }
    // The first frames of a capture can be what waited in the device before it opened.
    bios::delay(1000);
    std::printf("device %s; %d captures of %d frames each\n", platform::soundCardName().c_str(), captures,
                apparatus::RECORD_FRAMES);
    std::printf("  Hz  dB |  |df| Hz   of tol |  |dA| %%   of tol |  |dq| deg  of tol | noise (full scale)\n");
    constexpr double TWO_PI = 6.283185307179586;
    constexpr double RATE = platform::SOUND_CARD_RATE;
    std::array<float, 2 * apparatus::RECORD_FRAMES> frames{};
    for (int hertz : {50, 100, 200, 300, 450}) {
        for (int db : {-6, -21, -36}) {
            // A step onto the level plays it.
            apparatus::generatorLevelDb = db + apparatus::LEVEL_STEP_DB;
            (void)apparatus::setSoundCardFrequency(static_cast<float>(hertz));
            (void)apparatus::stepGeneratorLevel(-1);
            bios::delay(600);
            Worst w;
            for (int i = 0; i < captures; ++i) {
                if (platform::soundCardRecord(frames.data(), apparatus::RECORD_FRAMES, 3'000'000) !=
                    platform::SoundCardFault::NONE) {
                    std::fprintf(stderr, "card_noise: no capture\n");
                    return 1;
                }
                const apparatus::CaptureSines s =
                    apparatus::analyseCapture(frames.data(), apparatus::RECORD_FRAMES, hertz, RATE);
                const int half = s.halfFrames;
                const auto sigma = [half](const apparatus::ChannelSine& c) {
                    const double a = std::min(std::abs(c.halves[0]), std::abs(c.halves[1]));
                    return c.noiseRms * std::sqrt(2.0 / half) / a;
                };
                const double s1 = sigma(s.input1), s2 = sigma(s.input2);
                const double spread = apparatus::NOISE_SIGMAS * std::sqrt(2.0);
                const double df = std::fabs(s.input1Hertz - hertz);
                const double dfTolerance =
                    std::max(apparatus::FREQUENCY_TOLERANCE_HZ,
                             apparatus::NOISE_SIGMAS * std::sqrt(2.0) * s1 * RATE / (TWO_PI * half));
                const std::complex<double> r0 = s.input2.halves[0] / s.input1.halves[0];
                const std::complex<double> r1 = s.input2.halves[1] / s.input1.halves[1];
                const double da = std::fabs(std::log(std::abs(r1 / r0)));
                const double dq = std::fabs(std::arg(r1 / r0));
                const double daTolerance = std::max(apparatus::STEADY_AMPLITUDE_TOLERANCE, spread * std::hypot(s1, s2));
                const double dqTolerance = std::max(apparatus::STEADY_PHASE_TOLERANCE, spread * std::hypot(s1, s2));
                w.hertz = std::max(w.hertz, df);
                w.amplitude = std::max(w.amplitude, da);
                w.phase = std::max(w.phase, dq);
                w.noise = std::max({w.noise, s.input1.noiseRms, s.input2.noiseRms});
                w.hertzShare = std::max(w.hertzShare, df / dfTolerance);
                w.amplitudeShare = std::max(w.amplitudeShare, da / daTolerance);
                w.phaseShare = std::max(w.phaseShare, dq / dqTolerance);
            }
            std::printf("%4d %3d | %8.4f %8.2f | %7.4f %8.2f | %8.4f %8.2f | %.2e\n", hertz, db, w.hertz, w.hertzShare,
                        w.amplitude * 100, w.amplitudeShare, w.phase * 360 / TWO_PI, w.phaseShare, w.noise);
        }
    }
    platform::soundCardClose();
    return 0;
}
