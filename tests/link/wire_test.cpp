// The exact bytes on the line: set-frequency, the handshake's packets, the read-signals block.
#include <array>
#include <vector>

#include "backends/headless/harness.h"
#include "link/apparatus_commands.h"
#include "link_fixture.h"

namespace {

using linktest::LinkTest;
using linktest::ScriptedPeer;
using Bytes = std::vector<uint8_t>;

// Puts a scripted peer on the line before each test. A test sets onByte to have sent bytes
// answered; without it the peer stays silent and the test looks just at what the program sent.
class WireTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        headless::installSerialPeer(&scripted);
    }
    ScriptedPeer scripted;
};

TEST_F(WireTest, SetFrequencySendsTheWordLowByteFirst) {
    ASSERT_TRUE(apparatus::openPort(deviceLink()));
    // The word is the frequency times 9.6, cut to a whole number: 200 Hz gives 1920, which is
    // 0x0780 and goes out as 0x80, 0x07 after the command byte.
    const struct {
        float hertz;
        Bytes bytes;
    } cases[] = {{200.0f, {0x46, 0x80, 0x07}}, {50.0f, {0x46, 0xE0, 0x01}}, {450.0f, {0x46, 0xE0, 0x10}}};
    for (const auto& c : cases) {
        // The comparison below takes the whole record of sent bytes, so each row needs a fresh
        // line and a newly opened port.
        headless::installSerialPeer(&scripted);
        ASSERT_TRUE(apparatus::openPort(deviceLink()));
        EXPECT_TRUE(apparatus::setGeneratorFrequency(c.hertz));
        EXPECT_EQ(headless::serialSentBytes(), c.bytes) << c.hertz;
    }
    // The product is rounded to single precision before it is cut: 0.1 Hz * 9.6 is 0.96.
    EXPECT_EQ(apparatus::frequencyWord(0.1f), 0);
    // 251.3 * 9.6 is 2412.48; the fraction is dropped.
    EXPECT_EQ(apparatus::frequencyWord(251.3f), 2412);
}

TEST_F(WireTest, NothingIsSentWithoutAnOpenPort) {
    EXPECT_FALSE(apparatus::sendByte(0x46));
    EXPECT_FALSE(apparatus::setGeneratorFrequency(200.0f));
    EXPECT_TRUE(headless::serialSentBytes().empty());
}

TEST_F(WireTest, HandshakeSendsResetThenSynchronisationUntilTheAnswerThenTheInquiry) {
    bool answered = false;
    // The byte being delivered is already in the record, so a size of 9 means the 4 reset bytes
    // and one whole packet of 5.
    scripted.onByte = [&](uint8_t byte, uint64_t atUs) {
        // Answer the first synchronisation packet once it is complete, then the inquiry.
        if (byte == 0x00 && !answered && headless::serialSentBytes().size() == 9) {
            answered = true;
            // A byte takes about 191 microseconds at 57600 baud, so the program is already sending
            // the next packet when this arrives. That is why the test works out the number of
            // packets instead of fixing it.
            headless::queueSerialByte(atUs + 500, 0x4F);
            headless::queueSerialByte(atUs + 700, 0x4B);
        }
        if (byte == 0x49)
            for (uint8_t b : {0x56, 0x01, 0x00}) headless::queueSerialByte(atUs + 300, b);
    };
    EXPECT_TRUE(apparatus::handshake(deviceLink()));
    const Bytes sent = headless::serialSentBytes();
    const Bytes reset{0x52, 0x00, 0x00, 0x00};
    const Bytes sync{0x55, 0xAA, 0x00, 0x00, 0x00};
    // The shortest handshake: 4 reset bytes, one packet of 5 and the inquiry.
    ASSERT_GE(sent.size(), 10u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 4), reset);
    // Packets back to back until the answer came, then the inquiry and nothing more.
    const std::size_t packets = (sent.size() - 5) / 5;
    // The division above drops a remainder, so a packet broken off halfway shows here: 17 bytes
    // give 2 packets, and 4 + 10 + 1 is 15.
    EXPECT_EQ(sent.size(), 4 + packets * 5 + 1);
    for (std::size_t p = 0; p < packets; ++p)
        EXPECT_EQ(Bytes(sent.begin() + 4 + 5 * p, sent.begin() + 9 + 5 * p), sync) << "packet " << p;
    EXPECT_EQ(sent.back(), 0x49);
    const auto& timed = headless::serialSent();
    // Stops before the last byte: the inquiry waits for the answer, so its gap is not one byte
    // time.
    for (std::size_t i = 1; i + 1 < timed.size(); ++i)
        EXPECT_EQ(timed[i].atUs - timed[i - 1].atUs, headless::serialByteUs(57600)) << "gap before byte " << i;
}

TEST_F(WireTest, ReadSignalsConvertsTheWords) {
    // Words alternate between the two inputs, so these four fill two samples of each: 0x0800 and
    // 0x0FFF go to input, 0x0000 and 0xF800 to output. The last has its top four bits set, which
    // must not change the 0 V reading.
    const std::array<uint16_t, 4> words{0x0800, 0x0000, 0x0FFF, 0xF800};
    scripted.onByte = [&](uint8_t byte, uint64_t atUs) {
        if (byte != 0x42) return;
        uint64_t t = atUs + 1000;
        for (int k = 0; k < 1024; ++k) {
            const uint16_t w = words[k % 4];
            // The high byte comes first here, unlike in the set-frequency command. The step of 191
            // microseconds is one byte time at 57600 baud.
            headless::queueSerialByte(t += 191, static_cast<uint8_t>(w >> 8));
            headless::queueSerialByte(t += 191, static_cast<uint8_t>(w & 0xFF));
        }
    };
    ASSERT_TRUE(apparatus::openPort(deviceLink()));
    std::array<float, 512> input{};
    std::array<float, 512> output{};
    EXPECT_EQ(apparatus::readSignals(input.data(), output.data()), apparatus::SignalsOutcome::READ);
    EXPECT_EQ(headless::serialSentBytes(), Bytes{0x42});
    for (int i = 0; i < 512; i += 2) {
        EXPECT_FLOAT_EQ(input[i], 0.0f);
        EXPECT_FLOAT_EQ(output[i], 10.0f);
        EXPECT_FLOAT_EQ(input[i + 1], -9.9951171875f);
        EXPECT_FLOAT_EQ(output[i + 1], 0.0f);
    }
}

TEST_F(WireTest, BytesLeftFromALateBlockDoNotShiftTheNextOne) {
    scripted.onByte = [&](uint8_t byte, uint64_t atUs) {
        if (byte != 0x42) return;
        uint64_t t = atUs + 1000;
        for (int k = 0; k < 1024; ++k) {
            headless::queueSerialByte(t += 191, 0x08);
            headless::queueSerialByte(t += 191, 0x00);
        }
    };
    ASSERT_TRUE(apparatus::openPort(deviceLink()));
    // An odd number of bytes of an earlier block, arrived after its read gave up.
    for (int i = 0; i < 3; ++i) headless::queueSerialByte(headless::nowUs(), 0x00);
    // Lets the clock move on so that the stray bytes have arrived before the read command goes
    // out.
    bios::delay(1);
    std::array<float, 512> input{};
    std::array<float, 512> output{};
    // Filled with a value the block does not hold, so a zero below must have been written by the
    // read.
    input.fill(1.0f);
    output.fill(1.0f);
    ASSERT_EQ(apparatus::readSignals(input.data(), output.data()), apparatus::SignalsOutcome::READ);
    for (int i = 0; i < 512; ++i) {
        ASSERT_EQ(input[i], 0.0f) << i;
        ASSERT_EQ(output[i], 0.0f) << i;
    }
}

// The reading is (2048 - low twelve bits) * 10 / 2048 volts: 0x0FFF is 4095 and gives -2047 steps,
// 0x17FF leaves 2047 and gives one step.
TEST(WordToVolts, TwelveBitsCountFrom2048Down) {
    EXPECT_EQ(apparatus::wordToVolts(0x0800), 0.0f);
    EXPECT_EQ(apparatus::wordToVolts(0x0000), 10.0f);
    EXPECT_EQ(apparatus::wordToVolts(0x0FFF), -9.9951171875f);
    EXPECT_EQ(apparatus::wordToVolts(0xF800), 0.0f);
    EXPECT_EQ(apparatus::wordToVolts(0x17FF), 10.0f / 2048.0f);
}

TEST(BlockTimeLimit, TwiceTheTransferTimeAndOneSecond) {
    // 2048 bytes of 11 bits: 0.39 s at 57600 baud, 75 s at 300 baud.
    EXPECT_EQ(apparatus::blockTimeLimit(57600), 33);
    EXPECT_EQ(apparatus::blockTimeLimit(115200), 26);
    EXPECT_EQ(apparatus::blockTimeLimit(300), 2752);
}

}  // namespace
