// The system's serial device: line settings on a real pseudo-terminal, bytes through it raw, names
// that are no terminal (a device path comes from the configuration file) and why they fail, a
// device named through a link, a far end that goes away, and the claim on an open port.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/serial.h"
#include "support/file_contents.h"
#include "support/headless_test.h"
#include "support/pseudo_terminal.h"
#include "support/temporary_directory.h"

namespace {

class TermiosDevice : public tests::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        platform::useSerialBackend(nullptr);
        ASSERT_TRUE(pty.ready());
    }
    void TearDown() override {
        platform::serialClose();
        platform::serialLockFolder = lockFolder_;
        HeadlessTest::TearDown();
    }
    tests::PseudoTerminal pty;

private:
    const char* const lockFolder_ = platform::serialLockFolder;
};

// A lock file's text in the UUCP (HDB) form: the process id in ten columns and a line end.
std::string lockText(pid_t pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
    return text;
}

TEST_F(TermiosDevice, EightDataBitsTwoStopBitsNoParityRawAtTheRate) {
    const struct {
        long baud;
        speed_t speed;
    } rates[] = {{300, B300}, {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
    for (const auto& r : rates) {
        SCOPED_TRACE(r.baud);
        ASSERT_TRUE(platform::serialOpen(pty.terminalPath().c_str(), r.baud));
        const termios tio = pty.settings();
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
        EXPECT_EQ(tio.c_cflag & PARENB, 0u);
        EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
        EXPECT_NE(tio.c_cflag & CREAD, 0u);
        EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
        EXPECT_EQ(cfgetospeed(&tio), r.speed);
        EXPECT_EQ(cfgetispeed(&tio), r.speed);
        platform::serialClose();
    }
}

TEST_F(TermiosDevice, BytesPassUnchangedBothWays) {
    ASSERT_TRUE(platform::serialOpen(pty.terminalPath().c_str(), 57600));
    // Bytes that a cooked terminal would change or swallow.
    const uint8_t bytes[] = {0x0D, 0x0A, 0x03, 0x11, 0x13, 0x7F, 0xFF, 0x00};
    for (uint8_t b : bytes) {
        for (int tries = 0; tries < 1000 && !platform::serialTransmitReady(); ++tries) usleep(100);
        ASSERT_TRUE(platform::serialTransmitReady());
        platform::serialWrite(b);
    }
    uint8_t got[sizeof bytes]{};
    ssize_t n = 0;
    for (int tries = 0; tries < 100 && n < static_cast<ssize_t>(sizeof got); ++tries) {
        const ssize_t r = read(pty.master(), got + n, sizeof got - static_cast<std::size_t>(n));
        if (r > 0) n += r;
    }
    ASSERT_EQ(n, static_cast<ssize_t>(sizeof got));
    EXPECT_TRUE(std::equal(std::begin(bytes), std::end(bytes), got));

    ASSERT_EQ(write(pty.master(), bytes, sizeof bytes), static_cast<ssize_t>(sizeof bytes));
    for (uint8_t b : bytes) {
        for (int tries = 0; tries < 1000 && !platform::serialDataReady(); ++tries) usleep(100);
        EXPECT_EQ(platform::serialRead(), b);
    }
    EXPECT_FALSE(platform::serialDataReady());
}

TEST_F(TermiosDevice, NamesThatAreNoTerminalAreNotOpenedAndSayWhy) {
    tests::TemporaryDirectory directory("termios");
    const std::string file = "not-a-port";
    std::ofstream(file) << "lab notes\n";
    const std::string fifo = "a-pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    using platform::SerialFault;
    const struct {
        std::string name;
        SerialFault fault;
        // clang-format off
    } cases[] = {
        {file, SerialFault::NOT_SERIAL},       {fifo, SerialFault::NOT_SERIAL},
        {".", SerialFault::NOT_SERIAL},        {"/dev/null", SerialFault::NOT_SERIAL},
        {"/dev/no-such-port", SerialFault::NOT_FOUND}, {"not-a-port/ttyS0", SerialFault::NOT_FOUND},
        {"", SerialFault::NOT_FOUND},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(platform::serialOpen(c.name.c_str(), 57600));
        EXPECT_EQ(platform::serialOpenResult().fault, c.fault);
        EXPECT_NE(platform::serialOpenResult().error, 0);
        EXPECT_FALSE(platform::serialIsOpen());
    }
    // An unknown rate is refused too.
    EXPECT_FALSE(platform::serialOpen(pty.terminalPath().c_str(), 14400));
    EXPECT_EQ(tests::contentOf(file), "lab notes\n");
}

// udev names a USB adapter by a link under /dev/serial/by-id; the device behind it is opened.
TEST_F(TermiosDevice, ADeviceNamedThroughALinkOpens) {
    tests::TemporaryDirectory directory("termios");
    std::filesystem::create_directories("serial/by-id");
    const std::string name = "serial/by-id/usb-FTDI_FT232R_USB_UART_0001-if00-port0";
    std::filesystem::create_symlink(pty.terminalPath(), name);
    ASSERT_TRUE(platform::serialOpen(name.c_str(), 9600));
    EXPECT_EQ(platform::serialOpenResult().fault, platform::SerialFault::NONE);
    const termios tio = pty.settings();
    EXPECT_EQ(cfgetospeed(&tio), B9600);
}

// The far end goes away (the unit's cable pulled, its adapter gone): what had arrived is still
// read, then the line counts as lost instead of as quiet.
TEST_F(TermiosDevice, AHangUpIsALostLineOnceWhatArrivedIsRead) {
    ASSERT_TRUE(platform::serialOpen(pty.terminalPath().c_str(), 57600));
    const uint8_t bytes[] = {0x12, 0x34};
    ASSERT_EQ(write(pty.master(), bytes, sizeof bytes), static_cast<ssize_t>(sizeof bytes));
    for (int tries = 0; tries < 1000 && !platform::serialDataReady(); ++tries) usleep(100);
    EXPECT_FALSE(platform::serialLost());
    pty.closeMaster();
    EXPECT_EQ(platform::serialRead(), 0x12);
    EXPECT_EQ(platform::serialRead(), 0x34);
    for (int tries = 0; tries < 100 && !platform::serialLost(); ++tries) {
        EXPECT_FALSE(platform::serialDataReady());
        platform::serialWait(false);
    }
    EXPECT_TRUE(platform::serialLost());
    // Opening it again starts afresh.
    platform::serialClose();
    EXPECT_FALSE(platform::serialLost());
}

// While the program has the port no other program gets it: the terminal is exclusive (an open
// by any account but root's fails), the device is locked, and its lock file names this process.
// Closing gives up all three, also for the far end that stays open.
TEST_F(TermiosDevice, TheOpenPortIsClaimedUntilItIsClosed) {
    tests::TemporaryDirectory directory("termios");
    const std::string folder = std::filesystem::current_path().string();
    platform::serialLockFolder = folder.c_str();
    const std::string path = pty.terminalPath();
    const std::string lockFile = platform::serialLockFile(path.c_str());
    EXPECT_EQ(lockFile, folder + "/LCK.." + path.substr(5, 3) + "_" + path.substr(9));
    ASSERT_TRUE(platform::serialOpen(path.c_str(), 57600));
    EXPECT_EQ(tests::contentOf(lockFile), lockText(getpid()));
    int other = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (other < 0) {
        EXPECT_EQ(errno, EBUSY);
    } else {
        int exclusive = 0;
        EXPECT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 1);
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
        close(other);
    }
    platform::serialClose();
    EXPECT_FALSE(std::filesystem::exists(lockFile));
    other = open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    int exclusive = 1;
    EXPECT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
}

// A lock file whose program has ended is taken over; one of a running program keeps the port
// from being opened, and is left as it was.
TEST_F(TermiosDevice, ALockFileLeftBehindIsTakenOverAndALiveOneRefused) {
    tests::TemporaryDirectory directory("termios");
    const std::string folder = std::filesystem::current_path().string();
    platform::serialLockFolder = folder.c_str();
    const std::string lockFile = platform::serialLockFile(pty.terminalPath().c_str());
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) _exit(0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);

    std::ofstream(lockFile) << lockText(ended);
    ASSERT_TRUE(platform::serialOpen(pty.terminalPath().c_str(), 57600));
    EXPECT_EQ(tests::contentOf(lockFile), lockText(getpid()));
    platform::serialClose();

    // The test's parent (the test runner) runs for as long as the test does.
    std::ofstream(lockFile) << lockText(getppid());
    EXPECT_FALSE(platform::serialOpen(pty.terminalPath().c_str(), 57600));
    EXPECT_EQ(platform::serialOpenResult().fault, platform::SerialFault::BUSY);
    EXPECT_EQ(tests::contentOf(lockFile), lockText(getppid()));
    EXPECT_FALSE(platform::serialIsOpen());
}

}  // namespace
