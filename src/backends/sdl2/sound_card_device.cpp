// The sound card through SDL: the capture's callback hands its deliveries to the record waiting
// for them, the output's callback plays the generator on the left channel (and the speaker on
// the right).
//
// A callback rather than SDL's queue: the queue of a capture device grows without bound between
// records unless the device is paused, and pausing would cost the start-up of the stream at
// every record. With the callback, deliveries between records are dropped at once, and a record
// gets exactly the frames delivered after the call, copied as they arrive, so that none is lost
// however late the main thread looks.
#include "backends/sdl2/sound_card_device.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "backends/sdl2/audio_out.h"
#include "backends/sdl2/frame_collector.h"
#include "backends/sdl2/quiet_stderr.h"
#include "backends/sdl2/sine_generator.h"
#include "platform/pacing.h"
#include "platform/private/backend.h"

namespace sdl2::card {
namespace {

using platform::SoundCardFault;

constexpr int RATE = platform::SOUND_CARD_RATE;
constexpr int CHANNELS = platform::SOUND_CARD_CHANNELS;
// A short buffer keeps the latency small; 0 would let the driver pick ~85 ms.
constexpr Uint16 BUFFER_FRAMES = 512;
// A record looks for its frames at least this often, so that keys and the display stay alive.
constexpr uint64_t LONGEST_NAP_US = 20'000;
constexpr uint64_t SHORTEST_NAP_US = 1'000;

// SDL says why a device did not open only in words: a refusal names the permission.
bool refused(const char* error) {
    std::string lower(error != nullptr ? error : "");
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("permission") != std::string::npos || lower.find("denied") != std::string::npos ||
           lower.find("not allowed") != std::string::npos;
}

std::vector<std::string> deviceNames(bool capture) {
    std::vector<std::string> names;
    const int count = SDL_GetNumAudioDevices(capture ? 1 : 0);
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, capture ? 1 : 0)) names.emplace_back(name);
    return names;
}

int indexOf(const std::vector<std::string>& names, std::string_view name) {
    const auto at = std::find(names.begin(), names.end(), name);
    return at == names.end() ? -1 : static_cast<int>(at - names.begin());
}

class SdlSoundCard final : public platform::SoundCardBackend {
public:
    std::vector<std::string> names() override;
    SoundCardFault open(const char* name) override;
    void close() override;
    bool isOpen() override { return capture_ != 0; }
    SoundCardFault fault() override;
    std::string name() override { return isOpen() ? name_ : std::string{}; }
    void generator(double hertz, float level) override;
    SoundCardFault record(float* interleaved, int frames, uint64_t timeLimitUs) override;

    void removed(uint32_t id) {
        if (id != 0 && (id == capture_ || id == output_)) lost_ = true;
    }

private:
    static void captured(void* self, Uint8* stream, int bytes);
    static void play(void* self, Uint8* stream, int bytes);
    bool startAudio();
    SoundCardFault openDevices(const std::string& name, int captureIndex);
    bool stillThere();
    bool captureMoved() const;

    bool audioStarted_ = false;  // this card holds a start of SDL's audio subsystem
    SDL_AudioDeviceID capture_ = 0;
    SDL_AudioDeviceID output_ = 0;
    std::string name_;
    // What tells a moved capture: the device was in the list when it opened, and, opened as the
    // default, the default's name was known then.
    bool listed_ = false;
    bool followsDefault_ = false;
    std::atomic<bool> lost_{false};
    bool moved_ = false;
    FrameCollector collector_;       // guarded by the capture device's lock
    SineGenerator generator_{RATE};  // guarded by the output device's lock
};

SdlSoundCard theCard;

void closeAtExit() { theCard.close(); }

void SdlSoundCard::captured(void* self, Uint8* stream, int bytes) {
    auto* card = static_cast<SdlSoundCard*>(self);
    const auto frames = static_cast<std::size_t>(bytes) / (sizeof(float) * CHANNELS);
    card->collector_.write(reinterpret_cast<const float*>(stream), frames);
}

void SdlSoundCard::play(void* self, Uint8* stream, int bytes) {
    auto* card = static_cast<SdlSoundCard*>(self);
    auto* out = reinterpret_cast<float*>(stream);
    const int frames = bytes / static_cast<int>(sizeof(float) * CHANNELS);
    card->generator_.render(out, frames);
    audio::renderOnCard(out, frames);
}

bool SdlSoundCard::startAudio() {
    if (audioStarted_) return true;
    const QuietStderr quiet;
    const bool heldByOthers = SDL_WasInit(SDL_INIT_AUDIO) != 0;
    audioStarted_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!audioStarted_) return false;
    static const bool registered = std::atexit(closeAtExit) == 0;
    (void)registered;
    // SDL's driver for a sound server learns the default devices when it starts and keeps them
    // while anyone holds audio: started by the speaker it would still name the input that the
    // student has since replaced as the default (a mono one refused for ever). The card starts
    // the driver afresh; the speaker's own device, closed first, opens again with its next tone.
    if (heldByOthers) {
        audio::releaseDevice();
        const char* current = SDL_GetCurrentAudioDriver();
        const std::string driver = current != nullptr ? current : "";
        if (SDL_AudioInit(driver.empty() ? nullptr : driver.c_str()) != 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            audioStarted_ = false;
        }
    }
    return audioStarted_;
}

std::vector<std::string> SdlSoundCard::names() {
    const bool wasStarted = audioStarted_;
    if (!startAudio()) return {};
    std::vector<std::string> names = deviceNames(true);
    if (!wasStarted && !isOpen()) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted_ = false;
    }
    return names;
}

SoundCardFault SdlSoundCard::open(const char* name) {
    close();
    if (!startAudio()) return SoundCardFault::NO_DEVICE;
    const std::string wanted = name != nullptr ? name : "";
    const SoundCardFault fault = openDevices(wanted, indexOf(deviceNames(true), wanted));
    if (fault != SoundCardFault::NONE) close();
    return fault;
}

SoundCardFault SdlSoundCard::openDevices(const std::string& wanted, int captureIndex) {
    const int captureCount = SDL_GetNumAudioDevices(1);
    // A count of -1 is a driver that cannot list its devices: its default may still open. A name
    // is only ever one of the listed devices, never handed to SDL unchecked: the disk driver
    // would take it for a file to open.
    if (captureCount == 0 || (!wanted.empty() && captureIndex < 0)) return SoundCardFault::NO_DEVICE;

    // One channel would be copied into both, input 2 reading input 1.
    SDL_AudioSpec native{};
    char* defaultName = nullptr;
    const bool known = wanted.empty() ? SDL_GetDefaultAudioInfo(&defaultName, &native, 1) == 0
                                      : SDL_GetAudioDeviceSpec(captureIndex, 1, &native) == 0;
    name_ = !wanted.empty() ? wanted : defaultName != nullptr ? defaultName : "";
    SDL_free(defaultName);
    if (name_.empty() && captureCount > 0)
        if (const char* first = SDL_GetAudioDeviceName(0, 1)) name_ = first;
    if (known && native.channels == 1) return SoundCardFault::MONO;
    listed_ = indexOf(deviceNames(true), name_) >= 0;
    followsDefault_ = wanted.empty() && known && !name_.empty();

    SDL_AudioSpec want{};
    want.freq = RATE;
    want.format = AUDIO_F32SYS;
    want.channels = CHANNELS;
    want.samples = BUFFER_FRAMES;
    want.userdata = this;
    SDL_AudioSpec have{};

    // No change allowed: SDL converts whatever the device gives into the frames asked for.
    want.callback = captured;
    {
        const QuietStderr quiet;
        capture_ = SDL_OpenAudioDevice(wanted.empty() ? nullptr : wanted.c_str(), 1, &want, &have, 0);
    }
    if (capture_ == 0) return refused(SDL_GetError()) ? SoundCardFault::NO_ACCESS : SoundCardFault::NO_DEVICE;

    // The output of the card's own name, else the system's default.
    const std::vector<std::string> outputs = deviceNames(false);
    const int outputIndex = wanted.empty() ? -1 : indexOf(outputs, wanted);
    SDL_AudioSpec outNative{};
    const bool outKnown = outputIndex >= 0 ? SDL_GetAudioDeviceSpec(outputIndex, 0, &outNative) == 0
                                           : SDL_GetDefaultAudioInfo(nullptr, &outNative, 0) == 0;
    want.callback = play;
    {
        const QuietStderr quiet;
        output_ = SDL_OpenAudioDevice(outputIndex >= 0 ? wanted.c_str() : nullptr, 0, &want, &have, 0);
    }
    if (output_ == 0) return refused(SDL_GetError()) ? SoundCardFault::NO_ACCESS : SoundCardFault::NO_OUTPUT;

    {
        SDL_LockAudioDevice(output_);
        generator_ = SineGenerator{RATE};
        SDL_UnlockAudioDevice(output_);
        SDL_LockAudioDevice(capture_);
        collector_.stop();
        SDL_UnlockAudioDevice(capture_);
    }
    lost_ = false;
    moved_ = false;
    // A mono output would mix the speaker into the circuit's signal.
    audio::hostOnCard(output_, have.samples, !(outKnown && outNative.channels == 1));
    SDL_PauseAudioDevice(output_, 0);
    SDL_PauseAudioDevice(capture_, 0);
    return SoundCardFault::NONE;
}

void SdlSoundCard::close() {
    if (output_ != 0) {
        audio::leaveCard();
        SDL_CloseAudioDevice(output_);
    }
    if (capture_ != 0) SDL_CloseAudioDevice(capture_);
    output_ = capture_ = 0;
    name_.clear();
    lost_ = false;
    moved_ = false;
    listed_ = followsDefault_ = false;
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted_ = false;
}

// A sound server (PulseAudio, PipeWire) does not stop a capture whose device went away, nor one
// that follows the default when the default changes: it moves the stream to another source,
// which SDL does not report. The stream hears that source from then on (a microphone, or the
// monitor of the card's own output, which carries the generator), so the device the card opened
// must still be listed, and still be the default when the card followed the default.
bool SdlSoundCard::captureMoved() const {
    if (listed_ && indexOf(deviceNames(true), name_) < 0) return true;
    if (!followsDefault_) return false;
    char* now = nullptr;
    SDL_AudioSpec format{};
    const bool known = SDL_GetDefaultAudioInfo(&now, &format, 1) == 0;
    const bool same = known && now != nullptr && name_ == now;
    SDL_free(now);
    return !same;
}

// A device that went away stops; the event of its removal may not have been read yet.
bool SdlSoundCard::stillThere() {
    if (!lost_ && (SDL_GetAudioDeviceStatus(capture_) == SDL_AUDIO_STOPPED ||
                   SDL_GetAudioDeviceStatus(output_) == SDL_AUDIO_STOPPED))
        lost_ = true;
    if (!lost_ && !moved_ && captureMoved()) moved_ = true;
    return !lost_ && !moved_;
}

SoundCardFault SdlSoundCard::fault() {
    if (!isOpen()) return SoundCardFault::NO_DEVICE;
    if (stillThere()) return SoundCardFault::NONE;
    return lost_ ? SoundCardFault::LOST : SoundCardFault::MOVED;
}

void SdlSoundCard::generator(double hertz, float level) {
    if (output_ == 0) return;
    SDL_LockAudioDevice(output_);
    generator_.set(hertz, level);
    SDL_UnlockAudioDevice(output_);
}

SoundCardFault SdlSoundCard::record(float* interleaved, int frames, uint64_t timeLimitUs) {
    if (!isOpen()) return SoundCardFault::NO_DEVICE;
    if (!stillThere()) return fault();
    platform::Backend& clock = platform::backend();
    const uint64_t startUs = clock.nowUs();
    const uint64_t deadlineUs = timeLimitUs > UINT64_MAX - startUs ? UINT64_MAX : startUs + timeLimitUs;
    const auto wanted = static_cast<std::size_t>(frames);

    SDL_LockAudioDevice(capture_);
    collector_.start(wanted);
    SDL_UnlockAudioDevice(capture_);

    SoundCardFault fault = SoundCardFault::NONE;
    for (;;) {
        if (!stillThere()) {
            fault = this->fault();
            break;
        }
        SDL_LockAudioDevice(capture_);
        const bool done = collector_.complete();
        if (done) std::copy_n(collector_.frames(), wanted * CHANNELS, interleaved);
        const std::size_t collected = collector_.collected();
        SDL_UnlockAudioDevice(capture_);
        if (done) break;
        const uint64_t nowUs = clock.nowUs();
        if (nowUs >= deadlineUs) {
            fault = SoundCardFault::TIMED_OUT;
            break;
        }
        // Sleeps until the missing frames should be in, keeping the screen and the keyboard
        // alive like the serial link's waits; a key ends the nap early.
        const uint64_t napUs =
            std::clamp<uint64_t>((wanted - collected) * 1'000'000 / RATE, SHORTEST_NAP_US, LONGEST_NAP_US);
        platform::presentIfDue();
        clock.pollInput();
        clock.waitUntilUs(std::min(deadlineUs, nowUs + napUs));
    }
    SDL_LockAudioDevice(capture_);
    collector_.stop();
    SDL_UnlockAudioDevice(capture_);
    platform::syncEmulatedTime();
    return fault;
}

}  // namespace

platform::SoundCardBackend& soundCard() { return theCard; }

void deviceRemoved(uint32_t deviceId) { theCard.removed(deviceId); }

}  // namespace sdl2::card
