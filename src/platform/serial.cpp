// The serial device: a termios port set up like the unit's UART and claimed for this program
// alone, or the installed stand-in.
#include "platform/serial.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <cstddef>

#include "platform/pacing.h"
#include "platform/private/backend.h"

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

// What an error number of stat or open says to the student.
SerialOpenResult faultOf(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENODEV:
        case ENXIO:
        // A standard port whose UART this computer does not have.
        case EIO: return {SerialFault::NOT_FOUND, error};
        case EACCES:
        case EPERM: return {SerialFault::NO_ACCESS, error};
        case EBUSY: return {SerialFault::BUSY, error};
        case ENOTTY: return {SerialFault::NOT_SERIAL, error};
        default: return {SerialFault::OTHER, error};
    }
}

bool hungUp(short revents) { return (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0; }

// The account and group that own a device the user may not open, for the advice the user gets.
SerialOpenResult noAccess(int error, const struct stat& device) {
    SerialOpenResult result{SerialFault::NO_ACCESS, error};
    const passwd* owner = getpwuid(device.st_uid);
    const group* group = getgrgid(device.st_gid);
    if (owner != nullptr)
        std::snprintf(result.owner.data(), result.owner.size(), "%s", owner->pw_name);
    else
        std::snprintf(result.owner.data(), result.owner.size(), "%u", static_cast<unsigned>(device.st_uid));
    if (group != nullptr)
        std::snprintf(result.group.data(), result.group.size(), "%s", group->gr_name);
    else
        std::snprintf(result.group.data(), result.group.size(), "%u", static_cast<unsigned>(device.st_gid));
    result.groupMayOpen = (device.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    return result;
}

// The process id a lock file names (ten ASCII digits and a line end), 0 when it names none.
pid_t lockHolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    char text[32]{};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return 0;
    const long pid = std::strtol(text, nullptr, 10);
    return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

bool processLives(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

enum class LockFileClaim : uint8_t {
    TAKEN,         // the lock file is ours
    HELD,          // a running program holds it
    NOT_POSSIBLE,  // no lock folder, or one this user may not write: the other claims remain
};

// A running program other than this one holds the lock file.
bool heldByAnother(const std::string& path) {
    const pid_t holder = lockHolder(path);
    return holder != 0 && holder != getpid() && processLives(holder);
}

// Writes the lock file whole under another name first, so that no program ever reads it empty,
// then links it into place; a lock file whose program is gone is removed first. A lock file that
// names a running program counts even where this user may not write one.
LockFileClaim takeLockFile(const std::string& path) {
    if (heldByAnother(path)) return LockFileClaim::HELD;
    // The lock folder is everyone's: only a file this program makes itself is written, never one
    // that another account put under the draft's name.
    const std::string draft = path + "." + std::to_string(getpid());
    (void)::unlink(draft.c_str());
    const int fd = ::open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return LockFileClaim::NOT_POSSIBLE;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
    const bool written = ::write(fd, text, static_cast<std::size_t>(length)) == length;
    ::close(fd);
    LockFileClaim claim = LockFileClaim::NOT_POSSIBLE;
    for (int attempt = 0; written && attempt < 2; ++attempt) {
        if (::link(draft.c_str(), path.c_str()) == 0) {
            claim = LockFileClaim::TAKEN;
            break;
        }
        if (errno != EEXIST) break;
        if (heldByAnother(path)) {
            claim = LockFileClaim::HELD;
            break;
        }
        if (lockHolder(path) == getpid()) {
            claim = LockFileClaim::TAKEN;
            break;
        }
        // Left behind by a program that ended without removing it.
        if (::unlink(path.c_str()) != 0) break;
    }
    ::unlink(draft.c_str());
    return claim;
}

// The operating system's port.
class TermiosPort final : public SerialBackend {
public:
    // A program that ends normally leaves no lock file behind.
    ~TermiosPort() override { close(); }

    SerialOpenResult open(const char* device, long baud) override {
        close();
        if (device == nullptr || *device == '\0') return {SerialFault::NOT_FOUND, ENOENT};
        if (speedOf(baud) == B0) return {SerialFault::OTHER, EINVAL};
        // The name comes from a file: only a terminal device is opened, so that no regular file,
        // pipe or disk is ever opened for writing.
        struct stat named {};
        if (::stat(device, &named) != 0) return faultOf(errno);
        if (!S_ISCHR(named.st_mode)) return {SerialFault::NOT_SERIAL, S_ISDIR(named.st_mode) ? EISDIR : ENOTTY};
        // A program that keeps a lock file for the port is asked before the line is touched.
        const std::string lockFile = serialLockFile(device);
        const LockFileClaim claim = takeLockFile(lockFile);
        if (claim == LockFileClaim::HELD) return {SerialFault::BUSY, EBUSY};
        if (claim == LockFileClaim::TAKEN) lockFile_ = lockFile;
        const SerialOpenResult result = openClaimed(device, named, baud);
        if (result.fault != SerialFault::NONE) releaseLockFile();
        return result;
    }

    void close() override {
        if (fd_ >= 0) {
            // The exclusive mode belongs to the terminal, not to this descriptor: it would outlast
            // the close while another descriptor (the far end's) keeps the terminal open.
            (void)ioctl(fd_, TIOCNXCL);
            ::close(fd_);
        }
        fd_ = -1;
        head_ = count_ = 0;
        lost_ = false;
        releaseLockFile();
    }

    bool isOpen() override { return fd_ >= 0; }
    bool lost() override { return fd_ >= 0 && lost_ && count_ == 0; }

    bool transmitReady() override {
        if (fd_ < 0) return false;
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, 0) != 1 || (p.revents & POLLOUT) == 0) return false;
        int queued = 0;
        if (ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued >= TRANSMIT_QUEUE_BYTES) return false;
        return true;
    }

    void write(uint8_t byte) override {
        if (fd_ < 0) return;
        if (::write(fd_, &byte, 1) < 0 && errno != EAGAIN && errno != EINTR) lost_ = true;
    }

    bool dataReady() override {
        if (count_ > 0) return true;
        if (fd_ < 0) return false;
        const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
        // A read that fails for another reason than an empty line (EIO once the far end of a
        // pseudo-terminal has closed) will fail for good. An empty read says nothing: with
        // VMIN 0 it is how a quiet line answers, and a hung-up device answers it too.
        if (n < 0 && errno != EAGAIN && errno != EINTR) lost_ = true;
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
            // A device that went away (an adapter pulled out) reports a hang-up at once, and
            // keeps reporting it: the line is lost once what had arrived is read.
            if (poll(&p, 1, 1) == 1 && hungUp(p.revents)) {
                lost_ = true;
                if ((p.revents & POLLIN) == 0) pause(1'000);
            }
        }
        syncEmulatedTime();
    }

private:
    SerialOpenResult openClaimed(const char* device, const struct stat& named, long baud) {
        const speed_t speed = speedOf(baud);
        // EBUSY here: another program opened the terminal exclusively.
        const int fd = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            return error == EACCES || error == EPERM ? noAccess(error, named) : faultOf(error);
        }
        const auto fail = [fd](SerialOpenResult result) {
            ::close(fd);
            return result;
        };
        struct stat opened {};
        if (fstat(fd, &opened) != 0 || !S_ISCHR(opened.st_mode) || opened.st_rdev != named.st_rdev)
            return fail({SerialFault::NOT_SERIAL, ENOTTY});
        // The advisory lock that picocom and others take; root passes the exclusive mode, not this.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0)
            return fail(errno == EWOULDBLOCK ? SerialOpenResult{SerialFault::BUSY, EBUSY} : faultOf(errno));
        termios tio{};
        if (tcgetattr(fd, &tio) != 0) return fail(faultOf(errno));
        cfmakeraw(&tio);
        tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CRTSCTS);
        tio.c_cflag |= CS8 | CSTOPB | CLOCAL | CREAD;
        tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        cfsetispeed(&tio, speed);
        cfsetospeed(&tio, speed);
        if (tcsetattr(fd, TCSANOW, &tio) != 0) return fail(faultOf(errno));
        // From now on an open of the terminal by anyone but root fails with EBUSY.
        (void)ioctl(fd, TIOCEXCL);
        // Like clearing the UART's FIFOs.
        tcflush(fd, TCIOFLUSH);
        fd_ = fd;
        byteUs_ = 11'000'000 / baud;
        head_ = count_ = 0;
        lost_ = false;
        return {};
    }

    // The lock file is removed only while it still names this process.
    void releaseLockFile() {
        if (lockFile_.empty()) return;
        if (lockHolder(lockFile_) == getpid()) ::unlink(lockFile_.c_str());
        lockFile_.clear();
    }

    static void pause(long us) {
        const timespec t{0, us * 1'000};
        nanosleep(&t, nullptr);
    }

    int fd_ = -1;
    std::string lockFile_;  // empty when none was taken
    bool lost_ = false;
    long byteUs_ = 1'000;  // line time of one byte: start, 8 data and 2 stop bits
    uint8_t buffer_[512]{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

TermiosPort termiosPort;
SerialBackend* current = &termiosPort;
SerialOpenResult lastOpen{};

}  // namespace

const char* serialLockFolder = "/run/lock";

std::string serialLockFile(const char* device) {
    char resolved[PATH_MAX];
    std::string_view name = realpath(device, resolved) != nullptr ? resolved : device;
    constexpr std::string_view DEV = "/dev/";
    if (name.substr(0, DEV.size()) == DEV)
        name.remove_prefix(DEV.size());
    else if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    std::string file = std::string(serialLockFolder) + "/LCK.." + std::string(name);
    std::replace(file.begin() + static_cast<std::ptrdiff_t>(file.size() - name.size()), file.end(), '/', '_');
    return file;
}

uint16_t comPortAddress(unsigned comNumber) {
    return comNumber >= 1 && comNumber <= COM_PORT_ADDRESSES.size() ? COM_PORT_ADDRESSES[comNumber - 1] : 0;
}

const char* serialDeviceOfPort(uint16_t portBase) {
    for (std::size_t i = 0; i < COM_PORT_ADDRESSES.size(); ++i)
        if (COM_PORT_ADDRESSES[i] == portBase) return STANDARD_DEVICES[i];
    return nullptr;
}

bool serialOpen(const char* device, long baud) {
    lastOpen = current->open(device, baud);
    return lastOpen.fault == SerialFault::NONE;
}
SerialOpenResult serialOpenResult() { return lastOpen; }
void serialClose() { current->close(); }
bool serialIsOpen() { return current->isOpen(); }
bool serialLost() { return current->lost(); }
bool serialTransmitReady() { return current->transmitReady(); }
void serialWrite(uint8_t byte) { current->write(byte); }
bool serialDataReady() { return current->dataReady(); }
uint8_t serialRead() { return current->read(); }
void serialWait(bool forTransmit) { current->wait(forTransmit); }

void useSerialBackend(SerialBackend* serialBackend) {
    current->close();
    lastOpen = SerialOpenResult{};
    current = serialBackend != nullptr ? serialBackend : &termiosPort;
}

}  // namespace platform
