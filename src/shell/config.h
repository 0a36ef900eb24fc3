// The configuration file BEGIN.CFG: the unit's serial port, its baud rate and the operating mode.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "link/serial_port.h"

namespace shell {

// Where the serial unit is attached; written by readConfig at every link start, which hands it
// to the link.
extern apparatus::SerialLink serialLink;

// The sound card as the unit, chosen by the start options (BEGIN.CFG is then not read): written
// by the entry point before runProgram.
struct SoundCardOptions {
    bool chosen = false;
    std::string device;      // empty: the system's default
    bool calibrate = false;  // the calibration screen once, after the first link start
};
extern SoundCardOptions soundCardOptions;

// Baud-rate divisor of the table (115200 / baud); 6 (19200 baud) for any other rate.
int16_t divisorOfBaud(long baud);
// The lab's file for every account, read when the start folder has none.
constexpr const char* SYSTEM_CONFIG_FILE = "/etc/resonance/BEGIN.CFG";
// Where readConfig looks for the lab's file: SYSTEM_CONFIG_FILE (tests point it elsewhere).
extern const char* systemConfigPath;

// Reads the three values from a stream at the start of the file: the unit (a port value into
// serialLink and the serial unit chosen, or the word of another unit), the baud rate and the
// operating mode; what cannot be read keeps its value or default. False when the file holds no
// port value (only comments, or nothing).
bool parseConfig(std::FILE* stream);
// The file holds a value: a line that is neither blank nor a "//" comment. Leaves the stream at
// its start.
bool holdsValue(std::FILE* stream);
// Reads BEGIN.CFG from the start folder or, when there is none, the lab's file at
// systemConfigPath; a file that holds no value (only comments, as the package installs the
// lab's) counts as none. True when read, false when missing (after a one-second warning and
// the defaults: port 0x2F8, divisor 2). May switch operatingMode to Simulation. Hands serialLink to
// the link, and says on the standard error stream which file it read (configSource).
bool readConfig();
// Which BEGIN.CFG the last readConfig read: its path, or empty when none counted.
extern std::string configFile;
// The line that tells it: the file read, or that the defaults are used.
std::string configSource();

// Puts serialLink, soundCardOptions, systemConfigPath and configFile back to their start state
// (for tests).
void resetConfig();

}  // namespace shell
