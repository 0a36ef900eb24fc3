// The link start: the connecting panel, the configuration, the handshake or the failure panel.
#include "shell/config_fixture.h"
#include "platform/headless/harness.h"
#include "shell/link_start.h"
#include "support/headless_test.h"

namespace {

using shell_test::LinkTest;

class LinkStartTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        const ui::ScreenMetrics& s = ui::screen;
        panel = ui::Panel{static_cast<int16_t>(s.width / 5), static_cast<int16_t>(s.width * 3 / 5),
                          static_cast<int16_t>(s.height * 5 / 24), static_cast<int16_t>(s.height * 5 / 24),
                          bgi::DARKGRAY, bgi::LIGHTGRAY, bgi::BLACK, ""};
        frame.lineCount = 4;
        frame.colours = ui::frameColours.data();
    }
    int16_t start() { return shell::startLink(panel, frame); }
    static bool shown(const char* utf8) { return !headless::findText(utf8).empty(); }

    ui::Panel panel{};
    ui::BorderFrame frame{};
};

constexpr const char* WAIT = "Ждите !!!";
constexpr const char* FAILED = "Сбой в pаботе - не устанавливается связь.";

TEST_F(LinkStartTest, AUnitOnCom1GivesTheMainMenu) {
    writeConfig("3F8\n9600\n0\n");
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(shown(WAIT));
    EXPECT_TRUE(shown("Устанавливается связь компьютеpа с установкой."));
    EXPECT_FALSE(shown(FAILED));
    EXPECT_EQ(headless::serialDevice(), "/dev/ttyS0");
    EXPECT_EQ(headless::serialBaud(), 9600);
    EXPECT_EQ(peer.unit.handshakes, 1);
    EXPECT_EQ(apparatus::operatingMode, apparatus::APPARATUS);
}

TEST_F(LinkStartTest, ADevicePathInTheFileNamesTheDevice) {
    writeConfig("// the emulator\n/dev/pts/7\n57600\n0\n");
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(headless::serialDevice(), "/dev/pts/7");
}

TEST_F(LinkStartTest, ModeOneInTheFileStartsNoHandshake) {
    writeConfig("3F8\n9600\n1\n");
    EXPECT_EQ(start(), 0);
    EXPECT_EQ(apparatus::operatingMode, apparatus::SIMULATION);
    EXPECT_EQ(headless::serialOpenCount(), 0);
    EXPECT_TRUE(headless::serialSentBytes().empty());
}

TEST_F(LinkStartTest, AMissingFileWarnsAndStillTriesCom2) {
    EXPECT_EQ(start(), 0);
    EXPECT_TRUE(shown("Отсутствует файл BEGIN.CFG. Будьте внимательны!"));
    EXPECT_EQ(headless::serialDevice(), "/dev/ttyS1");
    EXPECT_EQ(headless::serialBaud(), 57600);
    EXPECT_EQ(peer.unit.handshakes, 1);
}

TEST_F(LinkStartTest, ASilentUnitGivesTheFailurePanelAndWaitsForAKey) {
    writeConfig("3F8\n9600\n0\n");
    unit::Settings silent;
    silent.fault = unit::Fault::silent;
    peer.configure(silent);
    // A key pressed while the program waits for the unit is not taken for the answer.
    headless::pushKeyAt(linktest::ticksToUs(50), bios::KEY_ENTER);
    headless::pushKey(bios::KEY_SPACE);
    EXPECT_EQ(start(), 1);
    EXPECT_TRUE(shown(FAILED));
    EXPECT_TRUE(shown("Внимание !!!"));
    EXPECT_TRUE(shown("Пpовеpьте наличие питания !!!"));
    EXPECT_GE(ticks(), 200);
    EXPECT_EQ(headless::scriptKeysLeft(), 0u);
    EXPECT_EQ(bios::bioskey(1), 0);
}

TEST_F(LinkStartTest, NoPortIsAFailedLinkStartNotAWriteToAddressZero) {
    for (const char* file : {"0\n9600\n0\n", "/dev/no-such-device\n9600\n0\n"}) {
        SCOPED_TRACE(file);
        writeConfig(file);
        peer.present = std::string(file).find("no-such") == std::string::npos;
        headless::clearLogs();
        headless::pushKey(bios::KEY_ENTER);
        EXPECT_EQ(start(), 1);
        EXPECT_TRUE(shown(FAILED));
        EXPECT_TRUE(headless::serialSentBytes().empty());
    }
}

}  // namespace
