// BEGIN.CFG: the three values, comment lines, COM numbers, baud divisors, modes, a device path.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "backends/headless/harness.h"
#include "shell/config.h"
#include "shell/config_fixture.h"

namespace {

using shell_test::LinkTest;

// One reading of BEGIN.CFG. The test writes file, sets the port to portBefore, calls readConfig
// and compares the link and the mode with the last four fields. A portBefore that differs from
// port shows that the reading set or cleared the port, and an equal one that it was kept.
struct ConfigCase {
    const char* name;
    const char* file;
    int16_t portBefore;  // serialLink.portBase before the reading
    // 0 stands for no port address, as after COM number 0 or a device path.
    int16_t port;
    int16_t divisor;
    const char* device;
    apparatus::OperatingMode mode;
};

// The port is read as hexadecimal and cut to 16 bits: 10002 is 0x10002, whose low 16 bits are 2,
// so COM2 at 0x2F8. The divisor is 115200 / baud, so 9600 gives 12; a rate that is unlisted,
// unreadable or absent gives 6. In the single slash row "/ 1" is itself taken as the mode line and
// cannot be read, so the mode stays and the 1 below it has no effect.
const ConfigCase CASES[] = {
    {"address, 9600, apparatus", "3F8\n9600\n0\n", 0, 0x3F8, 12, "", apparatus::OperatingMode::APPARATUS},
    {"COM2 from the port table", "2\n57600\n0\n", 0, 0x2F8, 2, "", apparatus::OperatingMode::APPARATUS},
    {"COM1 at 300 baud", "1\n300\n0\n", 0, 0x3F8, 384, "", apparatus::OperatingMode::APPARATUS},
    {"COM4 at 115200 baud", "4\n115200\n0\n", 0, 0x2E8, 1, "", apparatus::OperatingMode::APPARATUS},
    {"a port value counts in 16 bits", "10002\n9600\n0\n", 0, 0x2F8, 12, "", apparatus::OperatingMode::APPARATUS},
    {"COM number 0 gives no port", "0\n9600\n0\n", 0x3F8, 0, 12, "", apparatus::OperatingMode::APPARATUS},
    {"rate outside the table", "3F8\n14400\n0\n", 0, 0x3F8, 6, "", apparatus::OperatingMode::APPARATUS},
    {"comments before each value and remarks after them",
     "// serial port\n//COM3\n3E8   COM3 on this machine\n// baud rate\n38400 baud\n//\n// mode\n0\n", 0, 0x3E8, 3, "",
     apparatus::OperatingMode::APPARATUS},
    {"a single slash is no comment", "3F8\n9600\n/ 1\n1\n", 0, 0x3F8, 12, "", apparatus::OperatingMode::APPARATUS},
    {"mode 1 is simulation", "3F8\n9600\n1\n", 0, 0x3F8, 12, "", apparatus::OperatingMode::SIMULATION},
    {"mode 5 is simulation", "3F8\n9600\n5\n", 0, 0x3F8, 12, "", apparatus::OperatingMode::SIMULATION},
    {"mode -1 is simulation", "3F8\n9600\n-1\n", 0, 0x3F8, 12, "", apparatus::OperatingMode::SIMULATION},
    {"a device path", "/dev/ttyUSB0  the adapter\n57600\n0\n", 0x3F8, 0, 2, "/dev/ttyUSB0",
     apparatus::OperatingMode::APPARATUS},
    {"a port that cannot be read keeps the one before", "port\n9600\n0\n", 0x2E8, 0x2E8, 12, "",
     apparatus::OperatingMode::APPARATUS},
    {"a rate that cannot be read counts as any other", "3F8\nfast\n1\n", 0, 0x3F8, 6, "",
     apparatus::OperatingMode::SIMULATION},
    {"a mode that cannot be read keeps the mode", "3F8\n9600\nsimulation\n", 0, 0x3F8, 12, "",
     apparatus::OperatingMode::APPARATUS},
    {"DOS line ends, no line end at the end", "3F8\r\n9600\r\n1", 0, 0x3F8, 12, "",
     apparatus::OperatingMode::SIMULATION},
    {"a byte order mark before a comment line", "\xEF\xBB\xBF// the unit\n3F8\n9600\n0\n", 0, 0x3F8, 12, "",
     apparatus::OperatingMode::APPARATUS},
    {"a file that ends early", "3F8\n", 0, 0x3F8, 6, "", apparatus::OperatingMode::APPARATUS},
};

TEST_F(LinkTest, ConfigurationTable) {
    for (const ConfigCase& c : CASES) {
        SCOPED_TRACE(c.name);
        writeConfig(c.file);
        // The reset comes before the port and the mode are set, so that it cannot undo either of
        // them.
        shell::resetConfig();
        shell::serialLink.portBase = c.portBefore;
        // Starting from APPARATUS, a row that ends in SIMULATION proves that the file made the
        // switch.
        apparatus::setOperatingMode(apparatus::OperatingMode::APPARATUS);
        // True is expected even where a value cannot be read: the result tells that a file with
        // values was found, not that each value was usable.
        EXPECT_TRUE(shell::readConfig());
        EXPECT_EQ(shell::serialLink.portBase, c.port);
        EXPECT_EQ(shell::serialLink.divisor, c.divisor);
        EXPECT_STREQ(shell::serialLink.device.data(), c.device);
        EXPECT_EQ(apparatus::operatingMode, c.mode);
    }
}

// The first ten rates divide 115200 exactly. The last four must give 6 and not a quotient: 14400
// would divide to 8, 230400 to 0, and a rate of 0 cannot divide at all.
TEST_F(LinkTest, DivisorTable) {
    const std::pair<long, int16_t> rates[] = {{300, 384}, {600, 192}, {1200, 96}, {2400, 48}, {4800, 24},
                                              {9600, 12}, {19200, 6}, {38400, 3}, {57600, 2}, {115200, 1},
                                              {14400, 6}, {0, 6},     {-9600, 6}, {230400, 6}};
    for (const auto& [baud, divisor] : rates) EXPECT_EQ(shell::divisorOfBaud(baud), divisor) << baud;
}

// The link starts with values other than the defaults, so the checks for 0x2F8 and 2 (COM2 at
// 57600 baud) fail if the reading leaves it alone.
TEST_F(LinkTest, MissingFileWarnsForOneSecondAndSetsDefaults) {
    shell::serialLink.portBase = 0x3F8;
    shell::serialLink.divisor = 12;
    const long start = ticks();
    EXPECT_FALSE(shell::readConfig());
    // At about 18.2 timer ticks a second, 19 is the first whole count that covers a full second.
    EXPECT_GE(ticks() - start, 19);
    EXPECT_LT(ticks() - start, 22);
    EXPECT_EQ(headless::findText("Отсутствует файл BEGIN.CFG. Будьте внимательны!").size(), 1u);
    EXPECT_EQ(shell::serialLink.portBase, 0x2F8);
    EXPECT_EQ(shell::serialLink.divisor, 2);
    EXPECT_EQ(apparatus::operatingMode, apparatus::OperatingMode::APPARATUS);
    // The warning's area is put back.
    EXPECT_EQ(headless::pixel(ui::screen.width / 2, ui::screen.height / 2 + ui::screen.height / 32), bgi::BLACK);
}

TEST_F(LinkTest, ABeginCfgThatIsNoRegularFileCountsAsMissing) {
    // A pipe would keep the program waiting for a writer; a folder holds no values.
    ASSERT_EQ(mkfifo("BEGIN.CFG", 0600), 0);
    // Where file names are case-sensitive this is a second entry beside the pipe, so neither
    // spelling leads to a regular file.
    ASSERT_TRUE(std::filesystem::create_directory("begin.cfg"));
    shell::serialLink.portBase = 0x3F8;
    EXPECT_FALSE(shell::readConfig());
    EXPECT_EQ(shell::serialLink.portBase, 0x2F8);
    EXPECT_EQ(shell::serialLink.divisor, 2);
}

// The start folder's file first, then the lab's; a file that holds no value (as the package
// installs the lab's, every value commented out, and as a student may copy it home) counts as
// none, wherever it is. The terminal says which file was read.
TEST_F(LinkTest, TheLabsFileServesWhenTheStartFolderHasNone) {
    // Each line starts with two slashes, the values too, so the file exists but gives none.
    const char* PACKAGED = "// BEGIN.CFG for every account of this computer\n//\n//2   COM2\n//57600\n//0\n";
    const char* BY_ID = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_0001-if00-port0";
    // The port and the rate named here are the defaults that the rows without a file expect: 0x2F8
    // and 57600.
    const std::string NONE = "нет BEGIN.CFG со значениями: порт 2F8 (/dev/ttyS1), 57600 бод";
    struct Case {
        const char* name;
        const char* startFolder;  // BEGIN.CFG of the start folder, or null
        const char* lab;          // the lab's file, or null
        // The expected result of readConfig; the missing-file warning must appear exactly when it
        // is false.
        bool read;
        // 0 for a device path, and also for the unreadable "port", which keeps the 0 of a fresh
        // link. That row would give 0x2E8 if the lab's file were read to fill the gap.
        int16_t port;
        const char* device;
        std::string used;  // the file read, or empty
        // clang-format off
    } cases[] = {
        {"the start folder's file first", "3F8\n9600\n0\n", "2E8\n9600\n0\n", true, 0x3F8, "", "BEGIN.CFG"},
        {"the lab's template copied home", PACKAGED, "2E8\n9600\n0\n", true, 0x2E8, "", LAB_CONFIG},
        {"comments and blank lines only", "// the unit\n\n  \n// is not here yet\n", "2E8\n9600\n0\n", true, 0x2E8, "", LAB_CONFIG},
        {"the lab's file without one in the start folder", nullptr, "2E8\n9600\n0\n", true, 0x2E8, "", LAB_CONFIG},
        {"a port by its adapter's name", nullptr, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_0001-if00-port0\n9600\n0\n",
         true, 0, BY_ID, LAB_CONFIG},
        {"a value the start folder's file cannot give still counts", "port\n9600\n0\n", "2E8\n9600\n0\n", true, 0, "", "BEGIN.CFG"},
        {"the lab's file as packaged", nullptr, PACKAGED, false, 0x2F8, "", ""},
        {"both as packaged", PACKAGED, PACKAGED, false, 0x2F8, "", ""},
        {"neither", nullptr, nullptr, false, 0x2F8, "", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one temporary folder, so the files of the row before must go first; a
        // null entry relies on there being no file.
        std::filesystem::remove("BEGIN.CFG");
        std::filesystem::remove_all("etc-resonance");
        if (c.startFolder != nullptr) writeConfig(c.startFolder);
        if (c.lab != nullptr) {
            // An output stream creates no folders, so this one must exist before the file is
            // opened.
            std::filesystem::create_directory("etc-resonance");
            std::ofstream(LAB_CONFIG) << c.lab;
        }
        // A fresh link keeps the port or device of the row before from passing for this row's
        // result.
        shell::serialLink = apparatus::SerialLink{};
        // The warning is counted per row, so texts logged by earlier rows must not add to it.
        headless::clearLogs();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(shell::readConfig(), c.read);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(shell::serialLink.portBase, c.port);
        EXPECT_STREQ(shell::serialLink.device.data(), c.device);
        EXPECT_EQ(headless::findText("Отсутствует файл BEGIN.CFG. Будьте внимательны!").size(), !c.read ? 1u : 0u);
        EXPECT_EQ(shell::configFile, c.used);
        // The whole output is compared, so one line is allowed and nothing else: either the file
        // that was read or the defaults in use.
        EXPECT_EQ(said, "resonance: " + (c.used.empty() ? NONE : "настройки из " + c.used) + "\n");
    }
}

TEST_F(LinkTest, AKeyEndsTheMissingFileWarning) {
    // The key is queued before the reading, so it is already waiting when the warning appears, and
    // the wait must end in under 2 ticks instead of 19 or more.
    headless::pushKey(bios::KEY_SPACE);
    const long start = ticks();
    EXPECT_FALSE(shell::readConfig());
    EXPECT_LT(ticks() - start, 2);
    // bioskey(1) looks at the buffer without taking a key; 0 means that the warning used up the
    // key and left nothing for the next screen.
    EXPECT_EQ(bios::bioskey(1), 0);
}

}  // namespace
