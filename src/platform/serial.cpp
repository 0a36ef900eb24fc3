// The serial device: a termios port set up like the unit's UART, or the installed stand-in.
#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include <cstddef>

#include "platform/backend.h"
#include "platform/pacing.h"

namespace platform {
namespace {

constexpr const char* STANDARD_DEVICES[] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};

// Bytes the transmitter may hold before it counts as busy: a 16550's FIFO, so that the program
// cannot pile up seconds of data in the kernel's buffer.
constexpr int TRANSMIT_QUEUE_BYTES = 16;

speed_t speedOf(long baud) {
    switch (baud) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}

// The operating system's port.
class TermiosPort final : public SerialBackend {
public:
    bool open(const char* device, long baud) override {
        close();
        const speed_t speed = speedOf(baud);
        if (device == nullptr || *device == '\0' || speed == B0) return false;
        // The name comes from a file: only a terminal device is opened, so that no regular file,
        // pipe or disk is ever opened for writing.
        struct stat named {};
        if (::stat(device, &named) != 0 || !S_ISCHR(named.st_mode)) return false;
        const int fd = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat opened {};
        termios tio{};
        if (fstat(fd, &opened) != 0 || !S_ISCHR(opened.st_mode) || opened.st_rdev != named.st_rdev ||
            tcgetattr(fd, &tio) != 0) {
            ::close(fd);
            return false;
        }
        cfmakeraw(&tio);
        tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CRTSCTS);
        tio.c_cflag |= CS8 | CSTOPB | CLOCAL | CREAD;
        tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        cfsetispeed(&tio, speed);
        cfsetospeed(&tio, speed);
        if (tcsetattr(fd, TCSANOW, &tio) != 0) {
            ::close(fd);
            return false;
        }
        // Like clearing the UART's FIFOs.
        tcflush(fd, TCIOFLUSH);
        fd_ = fd;
        byteUs_ = 11'000'000 / baud;
        head_ = count_ = 0;
        return true;
    }

    void close() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        head_ = count_ = 0;
    }

    bool isOpen() override { return fd_ >= 0; }

    bool transmitReady() override {
        if (fd_ < 0) return false;
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, 0) != 1 || (p.revents & POLLOUT) == 0) return false;
        int queued = 0;
        if (ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued >= TRANSMIT_QUEUE_BYTES) return false;
        return true;
    }

    void write(uint8_t byte) override {
        if (fd_ >= 0) (void)!::write(fd_, &byte, 1);
    }

    bool dataReady() override {
        if (count_ > 0) return true;
        if (fd_ < 0) return false;
        const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        if (n <= 0) return false;
        head_ = 0;
        count_ = static_cast<std::size_t>(n);
        return true;
    }

    uint8_t read() override {
        if (!dataReady()) return 0;
        --count_;
        return buffer_[head_++];
    }

    void wait(bool forTransmit) override {
        // The screen and the keyboard stay alive through the link's waits.
        presentIfDue();
        backend().pollInput();
        if (fd_ < 0 || (!forTransmit && count_ > 0)) return;
        if (forTransmit) {
            // The kernel reports room long before our short queue has drained, so a poll for
            // output would return at once: sleep for the time a byte takes instead.
            pause(std::min(1'000L, std::max(1L, byteUs_)));
        } else {
            pollfd p{fd_, POLLIN, 0};
            // A device that went away (an adapter pulled out) reports a hang-up at once.
            if (poll(&p, 1, 1) == 1 && (p.revents & POLLIN) == 0) pause(1'000);
        }
        syncEmulatedTime();
    }

private:
    static void pause(long us) {
        const timespec t{0, us * 1'000};
        nanosleep(&t, nullptr);
    }

    int fd_ = -1;
    long byteUs_ = 1'000;  // line time of one byte: start, 8 data and 2 stop bits
    uint8_t buffer_[512]{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

TermiosPort termiosPort;
SerialBackend* current = &termiosPort;

}  // namespace

uint16_t comPortAddress(unsigned comNumber) {
    return comNumber >= 1 && comNumber <= COM_PORT_ADDRESSES.size() ? COM_PORT_ADDRESSES[comNumber - 1] : 0;
}

const char* serialDeviceOfPort(uint16_t portBase) {
    for (std::size_t i = 0; i < COM_PORT_ADDRESSES.size(); ++i)
        if (COM_PORT_ADDRESSES[i] == portBase) return STANDARD_DEVICES[i];
    return nullptr;
}

bool serialOpen(const char* device, long baud) { return current->open(device, baud); }
void serialClose() { current->close(); }
bool serialIsOpen() { return current->isOpen(); }
bool serialTransmitReady() { return current->transmitReady(); }
void serialWrite(uint8_t byte) { current->write(byte); }
bool serialDataReady() { return current->dataReady(); }
uint8_t serialRead() { return current->read(); }
void serialWait(bool forTransmit) { current->wait(forTransmit); }

void useSerialBackend(SerialBackend* serialBackend) {
    current->close();
    current = serialBackend != nullptr ? serialBackend : &termiosPort;
}

}  // namespace platform
