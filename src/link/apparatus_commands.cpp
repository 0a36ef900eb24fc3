// The set-frequency and read-signals commands.
#include "link/apparatus_commands.h"

#include <array>
#include <cmath>

#include "link/serial_port.h"
#include "platform/bios.h"

namespace apparatus {

uint16_t frequencyWord(float hertz) {
    // The product is stored in single precision before it is truncated, as the unit expects.
    const float steps = static_cast<float>(static_cast<double>(hertz) * 9.6);
    if (!(steps > 0.0f)) return 0;
    if (steps >= 65535.0f) return 0xFFFF;
    return static_cast<uint16_t>(steps);
}

bool setGeneratorFrequency(float hertz) {
    const uint16_t n = frequencyWord(hertz);
    return sendByte(SET_FREQUENCY_COMMAND) && sendByte(static_cast<uint8_t>(n & 0xFF)) &&
           sendByte(static_cast<uint8_t>((n >> 8) & 0xFF));
}

int32_t blockTimeLimit(long baud) {
    if (baud <= 0) baud = 300;
    // A byte is 11 bits on the line: start, 8 data, 2 stop.
    const double transferSeconds = BLOCK_BYTES * 11.0 / static_cast<double>(baud);
    return static_cast<int32_t>(std::ceil((2.0 * transferSeconds + 1.0) * 18.2));
}

float wordToVolts(uint16_t word) {
    const int16_t v = static_cast<int16_t>(2048 - (word & 0x0FFF));
    return static_cast<float>(v) * 10.0f / 2048.0f;
}

SignalsOutcome readSignals(float* input, float* output) {
    startTick = static_cast<int32_t>(bios::biostime(0, 0));
    const int32_t limit = blockTimeLimit(linkBaud());
    // The tail of a block that came too late for its read must not shift the words of this one.
    while (byteReady()) (void)receiveByte();
    if (!sendByte(READ_SIGNALS_COMMAND)) return SignalsOutcome::TIMED_OUT;
    std::array<uint8_t, BLOCK_BYTES> block{};
    for (uint8_t& byte : block) {
        if (!waitForByte(limit)) return SignalsOutcome::TIMED_OUT;
        byte = receiveByte();
    }
    for (int i = 0; i < SIGNAL_SAMPLES; ++i) {
        const auto word = [&](int k) { return static_cast<uint16_t>(block[2 * k] << 8 | block[2 * k + 1]); };
        input[i] = wordToVolts(word(2 * i));
        output[i] = wordToVolts(word(2 * i + 1));
    }
    return SignalsOutcome::READ;
}

}  // namespace apparatus
