// The link start: the connecting panel, the configuration, the handshake or the failure panel,
// and why a port did not open.
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/config_fixture.h"
#include "platform/cp866.h"
#include "platform/headless/harness.h"
#include "platform/serial.h"
#include "shell/link_start.h"
#include "support/headless_test.h"
#include "support/pseudo_terminal.h"

namespace {

using shell_test::LinkTest;

class LinkStartTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        const ui::ScreenMetrics& s = ui::screen;
        panel = ui::Panel{static_cast<int16_t>(s.width / 5),
                          static_cast<int16_t>(s.width * 3 / 5),
                          static_cast<int16_t>(s.height * 5 / 24),
                          static_cast<int16_t>(s.height * 5 / 24),
                          bgi::DARKGRAY,
                          bgi::LIGHTGRAY,
                          bgi::BLACK,
                          ""};
        frame.lineCount = 4;
        frame.colours = ui::frameColours.data();
    }
    int16_t start() { return shell::startLink(panel, frame); }
    static bool shown(const char* utf8) { return !headless::findText(utf8).empty(); }
    // The lines drawn below the link panel, joined by blanks (a long reason is cut into lines).
    std::string reasonShown() const {
        std::string joined;
        for (const headless::TextEntry& e : headless::textLog()) {
            if (e.y <= panel.y + panel.height) continue;
            if (!joined.empty()) joined += ' ';
            joined += cp866::toUtf8(e.text);
        }
        return joined;
    }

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

// A port that does not open says why, on the screen and on the standard error stream, in place of
// the advice to check the power; the system's own serial device is behind the link here. The
// student outside the dialout group: run as root, a child drops to an account of no group to
// open the terminal; otherwise the terminal is made unreadable.
TEST_F(LinkStartTest, APortThatDoesNotOpenSaysWhy) {
    platform::useSerialBackend(nullptr);
    tests::PseudoTerminal pty;
    ASSERT_TRUE(pty.ready());
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(pty.terminalPath().c_str(), 0), 0);
    }
    // The child's account reads BEGIN.CFG in the test's folder.
    ASSERT_EQ(chmod(".", 0755), 0);
    const std::string here = std::filesystem::current_path().string();
    std::ofstream("notes.txt") << "lab notes\n";
    std::filesystem::create_directory("folder");
    std::filesystem::create_directories("serial/by-id");
    std::filesystem::create_symlink(here + "/ttyUSB7", "serial/by-id/usb-adapter-if00-port0");
    struct Case {
        std::string port;
        std::string reason;
        bool unprivileged = false;
        // clang-format off
    } cases[] = {
        {pty.terminalPath(), "нет доступа к порту " + pty.terminalPath() + ": добавьте пользователя в группу dialout", true},
        {here + "/ttyUSB0", "порт " + here + "/ttyUSB0 не найден"},
        {here + "/notes.txt", here + "/notes.txt - не последовательный порт"},
        {here + "/folder", here + "/folder - не последовательный порт"},
        // An adapter pulled out: udev's name for it points nowhere.
        {here + "/serial/by-id/usb-adapter-if00-port0", "порт " + here + "/serial/by-id/usb-adapter-if00-port0 не найден"},
        {"0", "нет порта с адресом 0: укажите в BEGIN.CFG 3F8, 2F8, 3E8, 2E8, номер 1-4 или путь к порту"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        writeConfig(c.port + "\n9600\n0\n");
        headless::clearLogs();
        headless::pushKey(bios::KEY_ENTER);
        if (c.unprivileged) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                    _exit(3);
                const bool failed = start() == 1;
                _exit(!failed ? 1 : reasonShown() != c.reason ? 2 : !shown(FAILED) ? 4 : 0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            // 1: the link start did not fail; 2: another reason; 3: no unprivileged account; 4: no panel.
            EXPECT_EQ(WEXITSTATUS(status), 0);
            (void)bios::bioskey(0);  // the key the child took
            continue;
        }
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(start(), 1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "resonance-apparatus: " + c.reason + "\n");
        EXPECT_EQ(reasonShown(), c.reason);
        EXPECT_TRUE(shown(FAILED));
        EXPECT_FALSE(shown("Пpовеpьте наличие питания !!!"));
    }
}

}  // namespace
