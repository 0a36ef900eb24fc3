// A pseudo-terminal for one test: the system's serial code opens its terminal side by path,
// the test reads and writes the other side, and sees the line settings through a descriptor
// of its own.
#pragma once

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace tests {

class PseudoTerminal {
public:
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        if (master_ < 0) return;
        EXPECT_EQ(grantpt(master_), 0);
        EXPECT_EQ(unlockpt(master_), 0);
        terminalPath_ = ptsname(master_);
    }
    ~PseudoTerminal() {
        if (master_ >= 0) close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool ready() const { return master_ >= 0 && !terminalPath_.empty(); }
    // The side the program opens, e.g. /dev/pts/3.
    const std::string& terminalPath() const { return terminalPath_; }
    // The side the test reads and writes.
    int master() const { return master_; }

    // The far end goes away, as a unit that is switched off or unplugged.
    void closeMaster() {
        if (master_ >= 0) close(master_);
        master_ = -1;
    }

    // The settings the terminal has now, read through this side: the terminal itself may be
    // claimed exclusively.
    termios settings() const {
        termios tio{};
        EXPECT_EQ(tcgetattr(master_, &tio), 0);
        return tio;
    }

private:
    int master_ = -1;
    std::string terminalPath_;
};

}  // namespace tests
