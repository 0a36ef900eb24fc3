// The sound card as a measuring unit: a sine generator on the left output channel, and the
// stereo line input (left: input 1, right: input 2) recorded as interleaved float frames.
// The functions route to the installed stand-in: the SDL2 backend installs the system's cards,
// the page its Web Audio one, a test its simulated card; without one there is no card.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Frames per second asked of output and capture.
inline constexpr int SOUND_CARD_RATE = 48'000;
// Samples of a frame: left, right.
inline constexpr int SOUND_CARD_CHANNELS = 2;

// Why the card cannot be used, or stopped being usable.
enum class SoundCardFault : uint8_t {
    NONE,       // open and working
    NO_DEVICE,  // no capture device (or none of the name asked for)
    MONO,       // the capture device gives one channel only
    NO_OUTPUT,  // no output device to drive the circuit
    NO_ACCESS,  // the system or the browser refused the device
    LOST,       // the device went away while in use (a USB card pulled out)
    TIMED_OUT,  // the capture did not deliver the frames within the time limit
    // Last, as the page's script numbers the faults before it.
    MOVED,  // the sound server moved the capture to another device (the one opened went away)
};

// Names of the capture devices, in the system's order.
std::vector<std::string> soundCardNames();
// Opens capture and output at SOUND_CARD_RATE, two channels, 32-bit float. An empty name takes
// the system's default devices; otherwise the capture device of that name, and the output of
// the same name when there is one (else the default output). The generator starts silent.
SoundCardFault soundCardOpen(const char* name);
void soundCardClose();
bool soundCardIsOpen();
// NONE while open and working; LOST once the device went away, MOVED once the capture hears
// another device than the one opened (each stays so until reopened); NO_DEVICE while closed, and
// so does a record on a closed card.
SoundCardFault soundCardFault();
// The name of the open capture device (empty when none is open).
std::string soundCardName();
// The generator: a sine of the frequency (0: silence) with the peak level (0..1 of full scale)
// on the left output. A change keeps the phase continuous.
void soundCardGenerator(double hertz, float level);
// Records the next frames captured after the call (what arrived before it is dropped) into
// interleaved left/right samples, full scale ±1; waits, keeping the display and keyboard alive,
// for at most timeLimitUs. TIMED_OUT, LOST or MOVED leave the buffer as it was; a move noticed
// only after the frames were in shows in soundCardFault().
SoundCardFault soundCardRecord(float* interleaved, int frames, uint64_t timeLimitUs);

// What a sound-card stand-in provides; see the functions above.
class SoundCardBackend {
public:
    virtual ~SoundCardBackend() = default;
    virtual std::vector<std::string> names() = 0;
    virtual SoundCardFault open(const char* name) = 0;
    virtual void close() = 0;
    virtual bool isOpen() = 0;
    virtual SoundCardFault fault() = 0;
    virtual std::string name() = 0;
    virtual void generator(double hertz, float level) = 0;
    virtual SoundCardFault record(float* interleaved, int frames, uint64_t timeLimitUs) = 0;
};

// Routes the functions to a stand-in; nullptr: no card.
void useSoundCardBackend(SoundCardBackend* soundCardBackend);

}  // namespace platform
