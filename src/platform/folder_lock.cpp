// Folder locks on a disk: record locks, which local file systems and NFS (through its lock
// manager) both honour, on a file of the lock's name. Open-file-description locks belong to the
// descriptor, not the process, so two holders in one process exclude each other as well.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

#include "platform/storage.h"

namespace platform {
namespace {

// Open descriptors of the locks held, by file name. A record lock lives as long as its
// descriptor, and closing any descriptor of the file would drop it: each file is opened once.
std::map<std::string, int>& heldLocks() {
    static std::map<std::string, int> held;
    return held;
}

}  // namespace

LockResult lockInFolder(const char* directory, const char* name) {
    std::string file = directory;
    if (!file.empty() && file.back() != '/') file += '/';
    file += name;
    auto& held = heldLocks();
    if (held.count(file) != 0) return LockResult::HELD;
    // Only a regular file is a lock: a pipe could block the open, a device act on it, a link
    // lead out of the folder.
    struct stat entry {};
    if (::lstat(file.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode)) return LockResult::NOT_A_FILE;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) return errno == ELOOP ? LockResult::NOT_A_FILE : LockResult::UNAVAILABLE;
    if (struct stat opened{}; ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return LockResult::NOT_A_FILE;
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int taken = ::fcntl(fd, F_OFD_SETLK, &whole);
    // A kernel without them still has the process-wide kind.
    if (taken != 0 && errno == EINVAL) taken = ::fcntl(fd, F_SETLK, &whole);
    if (taken != 0) {
        const int error = errno;
        ::close(fd);
        return error == EACCES || error == EAGAIN ? LockResult::TAKEN : LockResult::UNAVAILABLE;
    }
    held.emplace(file, fd);
    return LockResult::HELD;
}

}  // namespace platform
