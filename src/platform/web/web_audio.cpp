// Web Audio glue: the page asks for each buffer its audio worklet (or script node) plays; this maps the program's clock
// onto the sample clock of the node, as the window's sound thread does.
#include "platform/web/web_audio.h"

#include <emscripten.h>

#include <cmath>
#include <optional>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl2/speaker_synth.h"

namespace web::audio {
namespace {

// The node's clock is re-anchored when it drifts this far from real time, else slewed gently.
constexpr double RESYNC_US = 50000.0;
constexpr double SLEW = 0.02;

struct Output {
    int rate = 48000;
    // The first buffer starts this long before now: changes stamped a little late still make it.
    double delayUs = 0;
    bool anchored = false;
    double cursorUs = 0;   // speaker time of the next sample rendered
    double latencyUs = 0;  // from a stamp to when it is heard
    bool latencyKnown = false;
    double lastStartUs = 0;  // speaker time of the first sample of the last buffer
    bool muted = false;
    unsigned lastHertz = 0;  // the speaker's last tone, 0 for silence
    std::optional<sdl2::SpeakerSynth> synth;
    std::vector<float> samples;
};
Output output;

}  // namespace

// clang-format off
EM_JS(void, web_audio_wake, (), { if (Module.lab) Module.lab.wakeAudio(); });
// A tone after silence, stamped atUs on the program's clock that reads nowUs: the page's audio
// measurement compares it with the moment the tone is heard.
EM_JS(void, web_audio_tone_started, (double atUs, double nowUs), {
    if (Module.lab && Module.lab.toneTrace) Module.lab.toneStarted(performance.now() - (nowUs - atUs) / 1000);
});
// clang-format on

void speaker(uint64_t atUs, unsigned hertz) {
    if (!output.synth) return;
    output.synth->schedule(atUs, hertz);
    if (hertz != 0 && output.lastHertz == 0)
        web_audio_tone_started(static_cast<double>(atUs), static_cast<double>(platform::backend().nowUs()));
    output.lastHertz = hertz;
    if (hertz != 0) web_audio_wake();
}

void toggleMute() {
    output.muted = !output.muted;
    if (output.synth) output.synth->setMuted(output.muted);
}

}  // namespace web::audio

using namespace web::audio;

// Called by the page once its audio node runs: the node's rate and buffer size. Returns where
// the node finds each rendered buffer.
extern "C" EMSCRIPTEN_KEEPALIVE float* web_audio_start(int rate, int frames) {
    output.rate = rate > 0 ? rate : 48000;
    output.delayUs = 2.0 * frames * 1e6 / output.rate + 5000.0;
    output.synth.emplace(output.rate);
    output.synth->setMuted(output.muted);
    output.samples.assign(static_cast<std::size_t>(frames > 0 ? frames : 0), 0.0f);
    output.anchored = false;
    return output.samples.data();
}

// Renders the next buffer, whose first sample is heard heardInUs from now (the page reads it
// off the audio clock; NaN while it cannot); returns 1 while the speaker sounds, 0 when it is silent (the page then
// lets its audio rest). Tones are heard a constant time after their stamps: the one the first
// buffer had, kept as long as the audio clock stays within RESYNC_US of it.
extern "C" EMSCRIPTEN_KEEPALIVE int web_audio_render(double heardInUs) {
    if (!output.synth || output.samples.empty()) return 0;
    const int frames = static_cast<int>(output.samples.size());
    const double nowUs = static_cast<double>(platform::backend().nowUs());
    // Until the audio clock can say when a buffer is heard (NaN), the program's clock alone.
    const bool heardKnown = std::isfinite(heardInUs);
    if (heardKnown && !output.latencyKnown && output.anchored) {
        // The first word of the audio clock: the latency the stream already has, without a jump.
        output.latencyUs = nowUs + heardInUs - output.cursorUs;
        output.latencyKnown = true;
    }
    const double expectedUs =
        heardKnown && output.latencyKnown ? nowUs + heardInUs - output.latencyUs : nowUs - output.delayUs;
    if (!output.anchored || std::fabs(expectedUs - output.cursorUs) > RESYNC_US) {
        output.cursorUs = nowUs - output.delayUs;
        output.latencyKnown = heardKnown;
        if (heardKnown) output.latencyUs = heardInUs + output.delayUs;
        output.anchored = true;
    } else {
        output.cursorUs += (expectedUs - output.cursorUs) * SLEW;
    }
    output.lastStartUs = output.cursorUs;
    output.synth->render(output.samples.data(), frames, output.cursorUs);
    output.cursorUs += frames * 1e6 / output.rate;
    return output.synth->sounding() ? 1 : 0;
}

// For the page's audio measurement: how long ago, on the program's clock, the first sample of
// the last buffer rendered was due. The page compares it with the moment that sample is played.
extern "C" EMSCRIPTEN_KEEPALIVE double web_audio_last_start_age_us() {
    return static_cast<double>(platform::backend().nowUs()) - output.lastStartUs;
}
