// The sound card's functions, handed to the installed stand-in.
#include "platform/sound_card.h"

namespace platform {
namespace {

// Forwards each call to one backend held by a plain pointer that is never deleted here; while it
// is null, queries answer empty or closed, commands do nothing, and open, fault and record give
// NO_DEVICE.
SoundCardBackend* installed = nullptr;

}  // namespace

void useSoundCardBackend(SoundCardBackend* soundCardBackend) {
    // The outgoing card is closed while still reachable; installing the same one again leaves it
    // open.
    if (installed && installed != soundCardBackend) installed->close();
    installed = soundCardBackend;
}

std::vector<std::string> soundCardNames() { return installed ? installed->names() : std::vector<std::string>{}; }

SoundCardFault soundCardOpen(const char* name) {
    // A null name becomes the empty one, which asks for the default devices.
    return installed ? installed->open(name ? name : "") : SoundCardFault::NO_DEVICE;
}

void soundCardClose() {
    if (installed) installed->close();
}

bool soundCardIsOpen() { return installed && installed->isOpen(); }

SoundCardFault soundCardFault() {
    if (!installed) return SoundCardFault::NO_DEVICE;
    return installed->fault();
}

std::string soundCardName() { return installed ? installed->name() : std::string{}; }

void soundCardGenerator(double hertz, float level) {
    if (installed) installed->generator(hertz, level);
}

SoundCardFault soundCardRecord(float* interleaved, int frames, uint64_t timeLimitUs) {
    if (!installed) return SoundCardFault::NO_DEVICE;
    // With zero or negative frames nothing is recorded and the buffer stays untouched; the answer
    // is the card's present state.
    if (frames <= 0) return installed->fault();
    return installed->record(interleaved, frames, timeLimitUs);
}

}  // namespace platform
