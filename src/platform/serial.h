// Serial device behind the program's UART: the operating system's port with the unit's line
// settings (8 data bits, 2 stop bits, no parity, raw), claimed for this program alone, or a
// stand-in installed by a backend.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform {

// The BIOS table of serial port addresses of a standard PC, COM1 to COM4.
inline constexpr std::array<uint16_t, 4> COM_PORT_ADDRESSES{0x3F8, 0x2F8, 0x3E8, 0x2E8};

// Base address of COM1..COM4 from the table; 0 for any other number.
uint16_t comPortAddress(unsigned comNumber);
// The system device of a standard port base address (/dev/ttyS0..3); nullptr for any other.
const char* serialDeviceOfPort(uint16_t portBase);

// Why a device could not be opened.
enum class SerialFault : uint8_t {
    NONE,        // it opened
    NOT_FOUND,   // no such device, or no port behind the name (ENOENT, ENODEV, ENXIO, EIO)
    NO_ACCESS,   // the user may not open it (EACCES, EPERM)
    NOT_SERIAL,  // a file, a folder, a pipe or a device that is no terminal
    BUSY,        // another program holds it: opened exclusively, locked, or named by a live lock file
    OTHER,       // any other failure of the system, told by its error number
};
struct SerialOpenResult {
    SerialFault fault = SerialFault::NONE;
    int error = 0;  // the system's error number behind the fault; 0 when it opened
    // NO_ACCESS: the device's owner and group (names, or numbers where the system has none), and
    // whether its group may read and write it, so that joining the group would open it.
    std::array<char, 33> owner{};
    std::array<char, 33> group{};
    bool groupMayOpen = false;
};

// Where the lock files of serial ports are kept, as other serial programs (minicom, cu) look for
// them: "/run/lock" (/var/lock on Debian); tests point it elsewhere.
extern const char* serialLockFolder;
// The lock file of a device in the UUCP form: LCK.. and the device's name under /dev after its
// links are followed, a '/' in it made '_' (LCK..ttyS0, LCK..ttyUSB0, LCK..pts_3).
std::string serialLockFile(const char* device);

// Opens (or reopens) the device at the baud rate and claims it until serialClose, so that no
// other program (another copy of this one included) opens it meanwhile: the terminal is made
// exclusive (TIOCEXCL), the device locked (flock) and its lock file written with this process's
// id. False when it is no terminal device, is held by another program, or cannot be opened or
// set up (serialOpenResult says why).
bool serialOpen(const char* device, long baud);
// How the last serialOpen went.
SerialOpenResult serialOpenResult();
// Closes the device and gives up the claim on it.
void serialClose();
bool serialIsOpen();
// The open device hung up or went away (an adapter pulled out, the far end of a pseudo-terminal
// closed, a read that failed): nothing more will come from it until it is opened again.
bool serialLost();
// The transmitter can take a byte now.
bool serialTransmitReady();
// Hands a byte to the transmitter; call only when it is ready.
void serialWrite(uint8_t byte);
// A received byte is waiting.
bool serialDataReady();
// The next received byte, or 0 when none is waiting (like reading an empty receive register).
uint8_t serialRead();
// A poll found nothing: keeps the display and keyboard alive and waits up to about a
// millisecond for a byte to arrive (forTransmit: for the transmitter to get ready).
void serialWait(bool forTransmit);

// What a serial stand-in provides; the headless backend installs one for tests.
class SerialBackend {
public:
    virtual ~SerialBackend() = default;
    virtual SerialOpenResult open(const char* device, long baud) = 0;
    virtual void close() = 0;
    virtual bool isOpen() = 0;
    virtual bool lost() = 0;
    virtual bool transmitReady() = 0;
    virtual void write(uint8_t byte) = 0;
    virtual bool dataReady() = 0;
    virtual uint8_t read() = 0;
    virtual void wait(bool forTransmit) = 0;
};

// Routes the serial functions to a stand-in; nullptr gives the operating system's device back.
void useSerialBackend(SerialBackend* serialBackend);

}  // namespace platform
