// Audio device glue: maps the main thread's clock onto the sample clock of the callback.
//
// The speaker and the sound card's generator share the output. While the card drives a circuit
// from its left output, the speaker's own device (the default output, often the same card) is
// closed and the speaker is rendered by the card's output callback into the right channel only,
// which the circuit does not use: no tone can reach the left channel, whichever output the card
// uses. Should that output be mono, the speaker is silent while the card is open. When the card
// closes, the next tone opens the speaker's own device again.
#include "backends/sdl2/audio_out.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "backends/sdl2/clock.h"
#include "backends/sdl2/quiet_stderr.h"
#include "backends/sdl2/stream_clock.h"
#include "platform/lang.h"
#include "platform/private/speaker_synth.h"
#include "platform/program_name.h"

namespace sdl2::audio {
namespace {

constexpr int SAMPLE_RATE = 48000;
// A short buffer keeps the delay small; 0 would let the driver pick ~85 ms.
constexpr Uint16 BUFFER_FRAMES = 512;
// After this long without a tone the device is closed, so that its thread stops waking up; the
// next tone opens it again.
constexpr uint64_t IDLE_CLOSE_US = 1'000'000;

struct Device {
    bool tried = false;
    SDL_AudioDeviceID id = 0;
    int rate = SAMPLE_RATE;
    StreamClock clock;
    bool muted = false;
    bool suspended = false;     // closed for silence, opened again by the next tone
    bool ownSubsystem = false;  // the audio subsystem was started for the speaker's own device
    bool onCard = false;        // id is the sound card's output, whose callback renders the speaker
    bool heardOnCard = true;    // the card's output has a right channel of its own
    uint64_t lastCallUs = 0;    // clock time of the last speaker call
    std::optional<platform::SpeakerSynth> synth;
};
Device device;

// Developer diagnostic: every speaker call, "atUs hertz" on the clock, written to the file the
// variable names, after one line that ties the clock to the wall clock; for measuring how late
// tones sound in a recording.
std::FILE* toneTrace() {
    static std::FILE* trace = [] {
        const char* path = std::getenv("RESONANCE_TRACE_TONES");
        std::FILE* file = path != nullptr ? std::fopen(path, "w") : nullptr;
        if (file != nullptr) {
            const auto epochUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
            std::fprintf(file, "epoch-us %lld clock-us %llu\n", static_cast<long long>(epochUs),
                         static_cast<unsigned long long>(monotonicUs()));
        }
        return file;
    }();
    return trace;
}

// Runs on the audio thread with the device lock held.
void fill(void*, Uint8* stream, int bytes) {
    float* out = reinterpret_cast<float*>(stream);
    const int frames = bytes / static_cast<int>(sizeof(float));
    device.synth->render(out, frames, device.clock.next(static_cast<double>(monotonicUs()), frames));
}

bool openDevice() {
    const uint64_t startUs = monotonicUs();
    SDL_AudioSpec want{};
    want.freq = SAMPLE_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = BUFFER_FRAMES;
    want.callback = fill;
    SDL_AudioSpec have{};
    // Format and channel conversions are left to SDL; rate and buffer size are taken as offered.
    SDL_AudioDeviceID id = 0;
    {
        const QuietStderr quiet;
        id = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                 SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    }
    if (id == 0) return false;
    const int rate = have.freq > 0 ? have.freq : SAMPLE_RATE;
    const int frames = have.samples > 0 ? have.samples : BUFFER_FRAMES;
    // Changes are played this long after their stamp: the audio thread runs one buffer at a
    // time, so a change must wait for the buffer that covers its moment.
    device.clock = StreamClock{rate, 2.0 * frames * 1e6 / rate + 5000.0};
    // A device opened again keeps the speaker's state unless its rate changed.
    if (!device.synth || rate != device.rate) device.synth.emplace(rate);
    device.rate = rate;
    device.synth->setMuted(device.muted);
    device.id = id;
    SDL_PauseAudioDevice(id, 0);
    // Developer diagnostic: a tone that opens the device is late when opening takes longer than
    // the delay of the stream.
    if (std::getenv("RESONANCE_TRACE_FIRST_FRAME") != nullptr)
        std::fprintf(stderr, "audio-open-us %llu stream-delay-us %.0f\n",
                     static_cast<unsigned long long>(monotonicUs() - startUs), device.clock.delayUs);
    return true;
}

bool ready() {
    if (device.onCard) return true;
    if (!device.tried) open();
    if (device.suspended) {
        // A device that cannot be had again leaves the speaker silent, not retried at every tone.
        device.suspended = false;
        openDevice();
    }
    return device.id != 0;
}

}  // namespace

void open() {
    if (device.tried) return;
    device.tried = true;
    device.lastCallUs = monotonicUs();
    bool started = false;
    {
        const QuietStderr quiet;
        started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    if (!started || !openDevice()) {
        std::fprintf(stderr, "%s: %s (%s)\n", platform::programName(),
                     lang::tr("нет звукового устройства, динамик молчит"), SDL_GetError());
        if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    device.ownSubsystem = true;
    // The audio thread must stop before the synth it reads is destroyed at exit.
    std::atexit(close);
}

void idle() {
    if (device.onCard || device.id == 0 || monotonicUs() - device.lastCallUs < IDLE_CLOSE_US) return;
    SDL_LockAudioDevice(device.id);
    const bool sounding = device.synth->sounding();
    SDL_UnlockAudioDevice(device.id);
    if (sounding) return;
    // Pausing is not enough: a paused device's thread still wakes for every buffer.
    SDL_CloseAudioDevice(device.id);
    device.id = 0;
    device.suspended = true;
}

void speaker(uint64_t atUs, unsigned hertz) {
    device.lastCallUs = monotonicUs();
    if (!ready()) return;
    if (std::FILE* trace = toneTrace()) std::fprintf(trace, "%llu %u\n", static_cast<unsigned long long>(atUs), hertz);
    SDL_LockAudioDevice(device.id);
    device.synth->schedule(atUs, hertz);
    SDL_UnlockAudioDevice(device.id);
}

void toggleMute() {
    device.muted = !device.muted;
    if (device.id == 0) return;
    SDL_LockAudioDevice(device.id);
    device.synth->setMuted(device.muted);
    SDL_UnlockAudioDevice(device.id);
}

void close() {
    leaveCard();
    if (device.id == 0) return;
    SDL_LockAudioDevice(device.id);
    const bool sounding = device.synth->sounding();
    device.synth->stop();
    SDL_UnlockAudioDevice(device.id);
    // Let the fade-out play so that closing does not pop.
    if (sounding) SDL_Delay(static_cast<Uint32>(device.clock.delayUs / 1000.0) + 5);
    SDL_CloseAudioDevice(device.id);
    device.id = 0;
    device.suspended = false;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void releaseDevice() {
    if (device.onCard || device.id == 0) return;
    SDL_CloseAudioDevice(device.id);
    device.id = 0;
    device.suspended = true;
}

void hostOnCard(uint32_t cardOutput, int bufferFrames, bool rightChannel) {
    if (device.onCard || cardOutput == 0) return;
    if (device.id != 0) {
        SDL_CloseAudioDevice(device.id);
        device.suspended = true;
    }
    SDL_LockAudioDevice(cardOutput);
    device.id = cardOutput;
    device.onCard = true;
    device.heardOnCard = rightChannel;
    const int frames = bufferFrames > 0 ? bufferFrames : BUFFER_FRAMES;
    device.clock = StreamClock{SAMPLE_RATE, 2.0 * frames * 1e6 / SAMPLE_RATE + 5000.0};
    if (!device.synth || device.rate != SAMPLE_RATE) device.synth.emplace(SAMPLE_RATE);
    device.rate = SAMPLE_RATE;
    device.synth->setMuted(device.muted);
    SDL_UnlockAudioDevice(cardOutput);
}

void renderOnCard(float* stereo, int frames) {
    if (!device.onCard || !device.synth) return;
    constexpr int CHUNK = 512;
    float mono[CHUNK];
    const double startUs = device.clock.next(static_cast<double>(monotonicUs()), frames);
    for (int done = 0; done < frames;) {
        const int n = std::min(CHUNK, frames - done);
        device.synth->render(mono, n, startUs + done * 1e6 / SAMPLE_RATE);
        if (device.heardOnCard)
            for (int i = 0; i < n; ++i) stereo[2 * (done + i) + 1] += mono[i];
        done += n;
    }
}

void leaveCard() {
    if (!device.onCard) return;
    SDL_LockAudioDevice(device.id);
    device.synth->stop();
    device.onCard = false;
    SDL_UnlockAudioDevice(device.id);
    // The speaker's own device opens again with the next tone.
    device.id = 0;
}

}  // namespace sdl2::audio
