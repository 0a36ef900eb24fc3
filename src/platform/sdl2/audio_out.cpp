// Audio device glue: maps the main thread's clock onto the sample clock of the callback.
#include "platform/sdl2/audio_out.h"

#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/sdl2/clock.h"
#include "platform/sdl2/speaker_synth.h"

namespace sdl2::audio {
namespace {

constexpr int SAMPLE_RATE = 48000;
// A short buffer keeps the delay small; 0 would let the driver pick ~85 ms.
constexpr Uint16 BUFFER_FRAMES = 512;
// The callback's clock is re-anchored when it drifts this far from real time, else slewed gently.
constexpr double RESYNC_US = 50000.0;
constexpr double SLEW = 0.02;
// After this long without a tone the device is closed, so that its thread stops waking up; the
// next tone opens it again.
constexpr uint64_t IDLE_CLOSE_US = 1'000'000;

struct Device {
    bool tried = false;
    SDL_AudioDeviceID id = 0;
    int rate = SAMPLE_RATE;
    // Changes are played this long after their stamp: the audio thread runs one buffer at a
    // time, so a change must wait for the buffer that covers its moment.
    double delayUs = 0;
    bool anchored = false;
    double cursorUs = 0;  // speaker time of the next sample the callback renders
    bool muted = false;
    bool suspended = false;   // closed for silence, opened again by the next tone
    uint64_t lastCallUs = 0;  // clock time of the last speaker call
    std::optional<SpeakerSynth> synth;
};
Device device;

// Runs on the audio thread with the device lock held.
void fill(void*, Uint8* stream, int bytes) {
    float* out = reinterpret_cast<float*>(stream);
    const int frames = bytes / static_cast<int>(sizeof(float));
    const double expectedUs = static_cast<double>(monotonicUs()) - device.delayUs;
    if (!device.anchored || std::fabs(expectedUs - device.cursorUs) > RESYNC_US) {
        device.cursorUs = expectedUs;
        device.anchored = true;
    } else {
        device.cursorUs += (expectedUs - device.cursorUs) * SLEW;
    }
    device.synth->render(out, frames, device.cursorUs);
    device.cursorUs += frames * 1e6 / device.rate;
}

// Keeps the sound libraries' own complaints (the ALSA library writes eight lines when there is no
// sound card) off the standard error while the device opens; the program says it in one line.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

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
    device.delayUs = 2.0 * frames * 1e6 / rate + 5000.0;
    // A device opened again keeps the speaker's state unless its rate changed.
    if (!device.synth || rate != device.rate) device.synth.emplace(rate);
    device.rate = rate;
    device.synth->setMuted(device.muted);
    device.anchored = false;
    device.id = id;
    SDL_PauseAudioDevice(id, 0);
    // Developer diagnostic: a tone that opens the device is late when opening takes longer than
    // the delay of the stream.
    if (std::getenv("RESONANCE_TRACE_FIRST_FRAME") != nullptr)
        std::fprintf(stderr, "audio-open-us %llu stream-delay-us %.0f\n",
                     static_cast<unsigned long long>(monotonicUs() - startUs), device.delayUs);
    return true;
}

bool ready() {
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
        std::fprintf(stderr, "resonance: no sound device, the speaker is silent (%s)\n", SDL_GetError());
        if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // The audio thread must stop before the synth it reads is destroyed at exit.
    std::atexit(close);
}

void idle() {
    if (device.id == 0 || monotonicUs() - device.lastCallUs < IDLE_CLOSE_US) return;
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
    if (device.id == 0) return;
    SDL_LockAudioDevice(device.id);
    const bool sounding = device.synth->sounding();
    device.synth->stop();
    SDL_UnlockAudioDevice(device.id);
    // Let the fade-out play so that closing does not pop.
    if (sounding) SDL_Delay(static_cast<Uint32>(device.delayUs / 1000.0) + 5);
    SDL_CloseAudioDevice(device.id);
    device.id = 0;
    device.suspended = false;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace sdl2::audio
