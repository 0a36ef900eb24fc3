// The link start: the connecting panel, the configuration, the handshake or the failure panel,
// and why a port did not open.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <string>

#include "shell/config_fixture.h"
#include "platform/cp866.h"
#include "backends/headless/harness.h"
#include "platform/program_name.h"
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
        platform::setProgramName("resonance-apparatus");
    }
    void TearDown() override {
        platform::setProgramName("resonance");
        platform::serialLockFolder = lockFolder;
        LinkTest::TearDown();
    }
    bool start() { return shell::startLink(panel, frame); }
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
    const char* const lockFolder = platform::serialLockFolder;
};

constexpr const char* WAIT = "Ждите !!!";
constexpr const char* FAILED = "Сбой в pаботе - не устанавливается связь.";
// The line that says where the port came from, for a test's BEGIN.CFG in its current folder.
constexpr const char* SOURCE = "настройки из BEGIN.CFG";

TEST_F(LinkStartTest, AUnitOnCom1GivesTheMainMenu) {
    writeConfig("3F8\n9600\n0\n");
    EXPECT_TRUE(start());
    EXPECT_TRUE(shown(WAIT));
    EXPECT_TRUE(shown("Устанавливается связь компьютеpа с установкой."));
    EXPECT_FALSE(shown(FAILED));
    EXPECT_EQ(headless::serialDevice(), "/dev/ttyS0");
    EXPECT_EQ(headless::serialBaud(), 9600);
    EXPECT_EQ(peer.unit.handshakes, 1);
    EXPECT_EQ(apparatus::operatingMode, apparatus::OperatingMode::APPARATUS);
}

TEST_F(LinkStartTest, ADevicePathInTheFileNamesTheDevice) {
    writeConfig("// the emulator\n/dev/pts/7\n57600\n0\n");
    EXPECT_TRUE(start());
    EXPECT_EQ(headless::serialDevice(), "/dev/pts/7");
}

TEST_F(LinkStartTest, ModeOneInTheFileStartsNoHandshake) {
    writeConfig("3F8\n9600\n1\n");
    EXPECT_TRUE(start());
    EXPECT_EQ(apparatus::operatingMode, apparatus::OperatingMode::SIMULATION);
    EXPECT_EQ(headless::serialOpenCount(), 0);
    EXPECT_TRUE(headless::serialSentBytes().empty());
}

TEST_F(LinkStartTest, AMissingFileWarnsAndStillTriesCom2) {
    EXPECT_TRUE(start());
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
    EXPECT_FALSE(start());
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
        EXPECT_FALSE(start());
        EXPECT_TRUE(shown(FAILED));
        EXPECT_TRUE(headless::serialSentBytes().empty());
    }
}

// A port that does not open says why, on the screen and on the standard error stream, in place of
// the advice to check the power, and the line below it says which BEGIN.CFG named the port; the
// system's own serial device is behind the link here.
TEST_F(LinkStartTest, APortThatDoesNotOpenSaysWhy) {
    platform::useSerialBackend(nullptr);
    const std::string here = std::filesystem::current_path().string();
    std::ofstream("notes.txt") << "lab notes\n";
    std::filesystem::create_directory("folder");
    std::filesystem::create_directories("serial/by-id");
    std::filesystem::create_symlink(here + "/ttyUSB7", "serial/by-id/usb-adapter-if00-port0");
    struct Case {
        std::string port;
        std::string reason;
        // clang-format off
    } cases[] = {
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
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(start());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "resonance-apparatus: " + std::string(SOURCE) + "\nresonance-apparatus: " + c.reason + "\n");
        EXPECT_EQ(reasonShown(), c.reason + " " + SOURCE);
        EXPECT_TRUE(shown(FAILED));
        EXPECT_FALSE(shown("Пpовеpьте наличие питания !!!"));
    }
}

// A unit that does not answer keeps the advice about the power, and the port's file is named too.
TEST_F(LinkStartTest, ASilentUnitsPanelNamesTheFileOfItsPort) {
    std::filesystem::create_directory("etc-resonance");
    std::ofstream(LAB_CONFIG) << "3F8\n9600\n0\n";
    peer.configure({.fault = unit::Fault::silent});
    headless::pushKeyAt(linktest::ticksToUs(250), bios::KEY_ENTER);
    EXPECT_FALSE(start());
    EXPECT_TRUE(shown("Пpовеpьте наличие питания !!!"));
    EXPECT_EQ(reasonShown(), "настройки из " + std::string(LAB_CONFIG));
}

// The port as a student's account meets it: the device of a group that joining dialout would not
// open, and a port that another program holds in each of the ways programs claim a port. Run as
// root, a child drops to an account of no group (nobody) for the link start; otherwise the cases
// that need root to set up are left out.
TEST_F(LinkStartTest, APortTheStudentCannotHaveSaysWhy) {
    platform::useSerialBackend(nullptr);
    tests::PseudoTerminal pty;
    ASSERT_TRUE(pty.ready());
    const std::string port = pty.terminalPath();
    const bool root = geteuid() == 0;
    // The child's account reads BEGIN.CFG and the lock folder in the test's folder.
    ASSERT_EQ(chmod(".", 0755), 0);
    std::filesystem::create_directory("lock");
    // Not writable for the student: a lock file that is there still counts.
    ASSERT_EQ(chmod("lock", 0755), 0);
    platform::serialLockFolder = "lock";
    writeConfig(port + "\n9600\n0\n");
    const group* dialout = getgrnam("dialout");
    // The group a new pseudo-terminal gets (tty), for the cases that only need it opened.
    struct stat fresh {};
    ASSERT_EQ(stat(port.c_str(), &fresh), 0);
    const gid_t ttyGroup = fresh.st_gid;
    const auto owned = [&](uid_t owner, gid_t group, mode_t mode) {
        return chown(port.c_str(), owner, group) == 0 && chmod(port.c_str(), mode) == 0;
    };
    const std::string busy = "порт " + port + " занят другой программой";
    int holder = -1;
    struct Case {
        const char* name;
        bool needsRoot;
        std::function<bool()> prepare;
        std::function<std::string()> reason;
    } cases[] = {
        {"a device of the group tty", false,
         [&] { return root ? owned(0, ttyGroup, 0620) : chmod(port.c_str(), 0) == 0; },
         [&] {
             struct stat st {};
             stat(port.c_str(), &st);
             return "нет доступа к порту " + port + ": владелец " + getpwuid(st.st_uid)->pw_name + ", группа " +
                    getgrgid(st.st_gid)->gr_name;
         }},
        {"a device of the group root", true, [&] { return owned(0, 0, 0660); },
         [&] { return "нет доступа к порту " + port + ": владелец root, группа root"; }},
        {"a device of the group dialout", true, [&] { return dialout != nullptr && owned(0, dialout->gr_gid, 0660); },
         [&] { return "нет доступа к порту " + port + ": добавьте пользователя в группу dialout"; }},
        {"opened exclusively by another program", false,
         [&] {
             holder = open(port.c_str(), O_RDWR | O_NOCTTY);
             return (!root || owned(0, ttyGroup, 0666)) && holder >= 0 && ioctl(holder, TIOCEXCL) == 0;
         },
         [&] { return busy; }},
        {"locked by another program", false,
         [&] {
             holder = open(port.c_str(), O_RDWR | O_NOCTTY);
             return (!root || owned(0, ttyGroup, 0666)) && holder >= 0 && flock(holder, LOCK_EX) == 0;
         },
         [&] { return busy; }},
        {"named by another program's lock file", false,
         [&] {
             std::ofstream(platform::serialLockFile(port.c_str())) << std::setw(10) << getpid() << "\n";
             return !root || owned(0, ttyGroup, 0666);
         },
         [&] { return busy; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root) {
            std::printf("left out (not run as root): %s\n", c.name);
            continue;
        }
        ASSERT_TRUE(c.prepare());
        const std::string reason = c.reason();
        headless::clearLogs();
        headless::pushKey(bios::KEY_ENTER);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (root && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
            const bool failed = !start();
            _exit(!failed ? 1 : reasonShown() != reason + " " + SOURCE ? 2 : !shown(FAILED) ? 4 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // 1: the link start did not fail; 2: another reason; 3: no unprivileged account; 4: no panel.
        EXPECT_EQ(WEXITSTATUS(status), 0) << reason;
        (void)bios::bioskey(0);  // the key the child took
        if (holder >= 0) {
            (void)ioctl(holder, TIOCNXCL);
            close(holder);
            holder = -1;
        }
        std::filesystem::remove(platform::serialLockFile(port.c_str()));
    }
}

}  // namespace
