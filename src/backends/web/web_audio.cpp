// Web Audio glue: the page asks for each buffer its audio worklet (or script node) plays and says
// where on the audio clock that buffer lies; this maps the program's clock onto that sample clock.
#include "backends/web/web_audio.h"

#include <emscripten.h>

#include <cmath>
#include <optional>
#include <vector>

#include "platform/private/backend.h"
#include "platform/private/speaker_synth.h"

namespace web::audio {
namespace {

// Within one stretch of sound the buffers follow the audio clock sample by sample, so that tones
// keep the spacing of their stamps. The stretch starts again where the program's clock finds the
// buffers asked for too early (its changes could miss them) or far too late.
constexpr double BEHIND_LIMIT_US = 50000.0;

struct Output {
    int rate = 48000;
    // A buffer is rendered this long after the time it starts on the program's clock: changes
    // stamped a little late, or a buffer asked for a little early, still make it.
    double delayUs = 0;
    double bufferUs = 0;
    bool anchored = false;
    double anchorUs = 0;       // program time of the stretch's first buffer
    double anchorAudioUs = 0;  // where that buffer lies on the audio clock
    double lastStartUs = 0;    // program time of the first sample of the last buffer
    bool muted = false;
    unsigned lastHertz = 0;  // the speaker's last tone, 0 for silence
    std::optional<platform::SpeakerSynth> synth;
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
    output.bufferUs = (frames > 0 ? frames : 0) * 1e6 / output.rate;
    output.delayUs = 2.0 * output.bufferUs + 5000.0;
    output.synth.emplace(output.rate);
    output.synth->setMuted(output.muted);
    output.samples.assign(static_cast<std::size_t>(frames > 0 ? frames : 0), 0.0f);
    output.anchored = false;
    return output.samples.data();
}

// Renders the next buffer, whose first sample lies at audioUs on the audio clock; fresh: the
// first buffer since the sound started or rested (the audio clock stands still while it rests).
// Returns 1 while the speaker sounds, 0 when it is silent (the page then lets its audio rest).
// The first buffer of a stretch is rendered for delayUs before now; every later one for where it
// lies on the audio clock after that first one, so a tone is heard one constant latency after
// its stamp. The clocks are tied again only when they drift apart by more than the margins.
extern "C" EMSCRIPTEN_KEEPALIVE int web_audio_render(double audioUs, int fresh) {
    if (!output.synth || output.samples.empty()) return 0;
    const int frames = static_cast<int>(output.samples.size());
    const double nowUs = static_cast<double>(platform::backend().nowUs());
    const double nominalUs = nowUs - output.delayUs;
    double startUs = output.anchorUs + (audioUs - output.anchorAudioUs);
    // A buffer that would end after now could miss changes still to come for it.
    if (!output.anchored || fresh != 0 || !std::isfinite(audioUs) || startUs + output.bufferUs > nowUs ||
        nominalUs - startUs > BEHIND_LIMIT_US) {
        startUs = nominalUs;
        output.anchorUs = nominalUs;
        output.anchorAudioUs = std::isfinite(audioUs) ? audioUs : 0.0;
        output.anchored = std::isfinite(audioUs);
    }
    output.lastStartUs = startUs;
    output.synth->render(output.samples.data(), frames, startUs);
    return output.synth->sounding() ? 1 : 0;
}

// The page's mute button, and the state it shows (F12 toggles it too).
extern "C" EMSCRIPTEN_KEEPALIVE void web_audio_toggle_mute() { toggleMute(); }
extern "C" EMSCRIPTEN_KEEPALIVE int web_audio_muted() { return output.muted ? 1 : 0; }

// For the page's audio measurement: how long ago, on the program's clock, the first sample of
// the last buffer rendered was due. The page compares it with the moment that sample is played.
extern "C" EMSCRIPTEN_KEEPALIVE double web_audio_last_start_age_us() {
    return static_cast<double>(platform::backend().nowUs()) - output.lastStartUs;
}
