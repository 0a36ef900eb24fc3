// The handshake and the commands against the unit model on the virtual clock.
#include <algorithm>
#include <array>

#include "link/apparatus_commands.h"
#include "link/measuring_unit.h"
#include "link/sound_card_unit.h"
#include "link_fixture.h"

namespace {

using linktest::LinkTest;

// Runs the program's side of the serial protocol against a simulated unit and checks return
// values, elapsed ticks and the bytes sent. The base fixture installs the unit model as the line's
// peer; a test may give it a fault, replace it with a scripted one or unplug the line. A handshake
// opens the port and sends the reset command, and once the unit has answered rightly it sends an
// inquiry; frequency and signal commands then use that open link. Time is virtual, so waits of
// many seconds can be checked to the tick.
class HandshakeTest : public LinkTest {
protected:
    // Starts from fresh settings, so nothing of an earlier fault stays. A count of 1 spoils one
    // answer; the default 0 keeps the fault up, as the "always wrong" case needs.
    void useUnit(unit::Fault fault, int faultCount = 0) {
        unit::Settings settings;
        settings.fault = fault;
        settings.faultCount = faultCount;
        peer.configure(settings);
    }
    // Times the program sent the reset command.
    static int resetsSent() {
        const auto sent = headless::serialSentBytes();
        int n = 0;
        // The bound is written as i + 3 < size because size − 3 would wrap around when fewer than
        // three bytes were sent.
        for (std::size_t i = 0; i + 3 < sent.size(); ++i)
            if (sent[i] == 0x52 && sent[i + 1] == 0 && sent[i + 2] == 0 && sent[i + 3] == 0) ++n;
        return n;
    }
};

TEST_F(HandshakeTest, AUnitThatAnswersAtOnceGivesALinkAndAnInquiry) {
    const long start = ticks();
    EXPECT_TRUE(apparatus::handshake(deviceLink()));
    EXPECT_LE(ticks() - start, 1);
    EXPECT_EQ(peer.unit.handshakes, 1);
    EXPECT_EQ(peer.unit.inquiries, 1);
    EXPECT_EQ(resetsSent(), 1);
    EXPECT_EQ(headless::serialBaud(), 57600);
}

TEST_F(HandshakeTest, AWrongSecondAnswerByteRestartsWithTheResetCommand) {
    useUnit(unit::Fault::wrongAnswer, 1);
    EXPECT_TRUE(apparatus::handshake(deviceLink()));
    // One reset opens the handshake and one follows the wrong answer; only the second attempt
    // completes.
    EXPECT_EQ(resetsSent(), 2);
    EXPECT_EQ(peer.unit.resets, 2);
    EXPECT_EQ(peer.unit.handshakes, 1);
}

TEST_F(HandshakeTest, UnitsThatNeverAnswerRightFailAfter200Ticks) {
    const struct {
        const char* name;
        unit::Fault fault;
    } faults[] = {{"silent", unit::Fault::silent},
                  {"echo", unit::Fault::echo},
                  {"always wrong", unit::Fault::wrongAnswer},
                  {"garbage", unit::Fault::garbage}};
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        headless::installSerialPeer(&peer);
        useUnit(f.fault);
        const long start = ticks();
        EXPECT_FALSE(apparatus::handshake(deviceLink()));
        // 200 ticks are about 11 s at 18.2 ticks a second. The two ticks above allow for the
        // exchange under way when the time runs out.
        EXPECT_GE(ticks() - start, 200);
        EXPECT_LE(ticks() - start, 202);
        // The inquiry goes out only after a right answer.
        EXPECT_EQ(peer.unit.inquiries, 0);
    }
}

TEST_F(HandshakeTest, AnEchoMakesTheProgramStartAgainAndAgain) {
    useUnit(unit::Fault::echo);
    EXPECT_FALSE(apparatus::handshake(deviceLink()));
    // An echo is a wrong answer that comes at once, so many restarts fit into the 200 ticks, while
    // silence causes none.
    EXPECT_GT(resetsSent(), 100);
}

TEST_F(HandshakeTest, SilenceGivesPacketsBackToBackWithoutARestart) {
    useUnit(unit::Fault::silent);
    EXPECT_FALSE(apparatus::handshake(deviceLink()));
    EXPECT_EQ(resetsSent(), 1);
    // About 11 s of packets at 57600 baud.
    EXPECT_GT(headless::serialSentBytes().size(), 50'000u);
}

TEST_F(HandshakeTest, AnInquiryWithoutAnswerDoesNotFailTheHandshake) {
    linktest::ScriptedPeer scripted;
    bool answered = false;
    scripted.onByte = [&](uint8_t byte, uint64_t atUs) {
        // Only the first 0xAA is answered, so the handshake succeeds and the inquiry after it
        // meets silence. The two answer bytes come 200 µs apart, a little more than the 174 µs a
        // byte takes at 57600 baud.
        if (byte == 0xAA && !answered) {
            answered = true;
            headless::queueSerialByte(atUs + 1000, 0x4F);
            headless::queueSerialByte(atUs + 1200, 0x4B);
        }
    };
    headless::installSerialPeer(&scripted);
    EXPECT_TRUE(apparatus::handshake(deviceLink()));
    EXPECT_FALSE(apparatus::inquire());
}

TEST_F(HandshakeTest, NoDeviceNoPortFailsAtOnce) {
    peer.present = false;
    const long start = ticks();
    EXPECT_FALSE(apparatus::handshake(deviceLink()));
    // Neither a device nor a port address is set; the divisor is a valid one, so it is not what
    // makes the handshake fail.
    apparatus::SerialLink noPort;
    noPort.divisor = 2;
    EXPECT_FALSE(apparatus::handshake(noPort));
    apparatus::SerialLink unknownPort;
    unknownPort.portBase = 0x300;
    unknownPort.divisor = 2;
    EXPECT_FALSE(apparatus::handshake(unknownPort));
    EXPECT_LE(ticks() - start, 1);
    EXPECT_TRUE(headless::serialSentBytes().empty());
}

TEST_F(HandshakeTest, PortAddressesNameTheSystemsFirstFourPorts) {
    const struct {
        int16_t port;
        const char* device;
    } ports[] = {{0x3F8, "/dev/ttyS0"}, {0x2F8, "/dev/ttyS1"}, {0x3E8, "/dev/ttyS2"}, {0x2E8, "/dev/ttyS3"}};
    for (const auto& p : ports) {
        apparatus::SerialLink link;
        link.portBase = p.port;
        // 115200/12 = 9600 baud.
        link.divisor = 12;
        EXPECT_TRUE(apparatus::openPort(link));
        EXPECT_EQ(headless::serialDevice(), p.device);
        EXPECT_EQ(headless::serialBaud(), 9600);
    }
}

TEST_F(HandshakeTest, ReadSignalsGivesTheUnitsTwoInputs) {
    ASSERT_TRUE(apparatus::handshake(deviceLink()));
    ASSERT_TRUE(apparatus::setGeneratorFrequency(250.0f));
    EXPECT_EQ(peer.unit.frequencyWord, 2400);
    std::array<float, 512> input{};
    std::array<float, 512> output{};
    const long start = ticks();
    ASSERT_EQ(apparatus::readSignals(input.data(), output.data()), apparatus::SignalsOutcome::READ);
    // 2048 bytes at 57600 baud take about 0.4 s.
    EXPECT_GE(ticks() - start, 7);
    EXPECT_LE(ticks() - start, 9);
    const auto peak = [](const std::array<float, 512>& s) {
        return std::max(*std::max_element(s.begin(), s.end()), -*std::min_element(s.begin(), s.end()));
    };
    // A 4 V generator; near resonance the capacitor shows about 1.6 times that.
    EXPECT_NEAR(peak(input), 4.0f, 0.15f);
    EXPECT_NEAR(peak(output), 6.3f, 0.3f);
}

TEST_F(HandshakeTest, AStalledBlockEndsWithTheTimeLimitAndKeepsNothing) {
    useUnit(unit::Fault::stall);
    ASSERT_TRUE(apparatus::handshake(deviceLink()));
    std::array<float, 512> input;
    std::array<float, 512> output;
    // A marker value that shows whether a failed read wrote anything into the caller's arrays.
    input.fill(123.0f);
    output.fill(123.0f);
    const long start = ticks();
    EXPECT_EQ(apparatus::readSignals(input.data(), output.data()), apparatus::SignalsOutcome::TIMED_OUT);
    // The limit depends on the baud rate; the read must use it up, yet end within one tick after
    // it.
    EXPECT_GE(ticks() - start, apparatus::blockTimeLimit(57600));
    EXPECT_LE(ticks() - start, apparatus::blockTimeLimit(57600) + 1);
    EXPECT_TRUE(std::all_of(input.begin(), input.end(), [](float v) { return v == 123.0f; }));
    EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](float v) { return v == 123.0f; }));
}

// A unit unplugged 5 s into a block at 1200 baud: the read ends then, not at the block's limit of
// about 38.6 s, and every later command fails at once.
TEST_F(HandshakeTest, AHangUpInTheMiddleOfABlockEndsItAtOnce) {
    ASSERT_TRUE(apparatus::handshake(deviceLink(1200)));
    std::array<float, 512> input;
    std::array<float, 512> output;
    input.fill(123.0f);
    output.fill(123.0f);
    const uint64_t startUs = headless::nowUs();
    // Set in advance on the virtual clock. The block needs 2048·10/1200, about 17 s, so 5 s falls
    // in the middle of it.
    headless::hangUpSerialLine(startUs + 5'000'000);
    EXPECT_EQ(apparatus::readSignals(input.data(), output.data()), apparatus::SignalsOutcome::TIMED_OUT);
    EXPECT_GE(headless::nowUs() - startUs, 5'000'000u);
    EXPECT_LT(headless::nowUs() - startUs, 5'010'000u);
    EXPECT_GT(apparatus::blockTimeLimit(1200), 38 * 18);
    EXPECT_TRUE(std::all_of(input.begin(), input.end(), [](float v) { return v == 123.0f; }));
    EXPECT_TRUE(apparatus::portLost());
    // The three commands together must take less than 10 ms, though a handshake with a silent unit
    // would wait 200 ticks: a lost port is noticed before any waiting.
    const uint64_t laterUs = headless::nowUs();
    EXPECT_FALSE(apparatus::setGeneratorFrequency(200.0f));
    EXPECT_EQ(apparatus::readSignals(input.data(), output.data()), apparatus::SignalsOutcome::TIMED_OUT);
    EXPECT_FALSE(apparatus::handshake(deviceLink(1200)));
    EXPECT_LT(headless::nowUs() - laterUs, 10'000u);
}

// A unit whose device went away is greeted again on the link of its last handshake once the
// device is back; until then it stays lost. A sound card chosen since is the unit then, and the
// serial one is left alone.
TEST_F(HandshakeTest, ALostUnitIsGreetedAgainOnceItsDeviceIsBack) {
    const apparatus::SerialLink link = deviceLink(9600);
    ASSERT_TRUE(apparatus::handshake(link));
    // With the link still up this succeeds without opening the port again.
    EXPECT_TRUE(apparatus::reconnectLostUnit());
    EXPECT_EQ(headless::serialOpenCount(), 1);

    headless::hangUpSerialLine(headless::nowUs());
    EXPECT_TRUE(apparatus::portLost());
    // The device is still gone, so the attempt fails and must not clear the lost state.
    EXPECT_FALSE(apparatus::reconnectLostUnit());
    EXPECT_TRUE(apparatus::portLost());

    // The sound card's readings (here of no card at all) leave the serial unit alone.
    ASSERT_TRUE(apparatus::chooseUnitNamed(apparatus::SOUND_CARD_WORD, ""));
    // Counted before the device returns: from here a reconnection would be possible, and a sound
    // card reading must not start one.
    const std::size_t sent = headless::serialSentBytes().size();
    headless::replugSerialLine(headless::nowUs());
    apparatus::Samples input{}, output{};
    EXPECT_EQ(apparatus::measuringUnit().measure(200, apparatus::CircuitKind::SERIES, input, output),
              apparatus::SignalsOutcome::CARD_FAULT);
    EXPECT_EQ(headless::serialSentBytes().size(), sent);
    EXPECT_EQ(headless::serialOpenCount(), 1);
    apparatus::chooseSerialUnit();

    // No link is passed: the port is opened a second time with the settings of the last handshake,
    // hence 9600 baud, and greeted with a second reset.
    EXPECT_TRUE(apparatus::reconnectLostUnit());
    EXPECT_FALSE(apparatus::portLost());
    EXPECT_EQ(headless::serialOpenCount(), 2);
    EXPECT_EQ(headless::serialBaud(), 9600);
    EXPECT_EQ(peer.unit.handshakes, 2);
    EXPECT_EQ(resetsSent(), 2);
    // Back for good: the next measurement sends its commands at once.
    EXPECT_TRUE(apparatus::reconnectLostUnit());
    EXPECT_EQ(resetsSent(), 2);
}

TEST_F(HandshakeTest, WithinTimeCountsFromTheStartOfTheExchange) {
    // The caller sets the start tick; withinTime only compares the clock with it.
    apparatus::startTick = static_cast<int32_t>(ticks());
    EXPECT_TRUE(apparatus::withinTime(2));
    bios::delay(55);  // one tick
    EXPECT_TRUE(apparatus::withinTime(2));
    // 115 ms in all is more than two ticks of 54.9 ms. The limit is exclusive: time is up once two
    // ticks have passed.
    bios::delay(60);
    EXPECT_FALSE(apparatus::withinTime(2));
}

}  // namespace
