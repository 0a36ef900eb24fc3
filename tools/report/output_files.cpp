// Temporary files, their checks and their renaming.
#include "output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "results/results_file.h"

namespace report {

namespace {

namespace fs = std::filesystem;

// A new output gets the permissions that creating it with "w" would give.
mode_t newFilePermissions() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool fail(OutputBatch& batch, const std::string& target, int error, const char* reason = nullptr) {
    if (batch.failure.empty()) {
        batch.failure = target + ": cannot write";
        if (reason != nullptr)
            batch.failure += std::string(": ") + reason;
        else if (error != 0)
            batch.failure += std::string(": ") + std::strerror(error);
    }
    return false;
}

// A hidden temporary next to target, created empty; its descriptor, or −1. Its name is that of
// the program's saves, with the process number, so that the next run can tell one that a
// killed run left behind and remove it.
int createTemporary(const std::string& target, std::string& name) {
    const fs::path t(target);
    fs::path directory = t.parent_path();
    if (directory.empty()) directory = ".";
    name = (directory / results::temporaryNameTemplate()).string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        name.clear();
        return -1;
    }
    (void)::fchmod(fd, newFilePermissions());
    return fd;
}

}  // namespace

OutputBatch::~OutputBatch() {
    for (const PendingOutput& f : files) ::unlink(f.temporary.c_str());
}

bool writeOutput(OutputBatch& batch, const std::string& target, const std::function<bool(std::FILE*)>& write) {
    std::string name;
    const int fd = createTemporary(target, name);
    if (fd < 0) return fail(batch, target, errno);
    batch.files.push_back({target, name});
    std::FILE* stream = ::fdopen(fd, "wb");
    if (stream == nullptr) {
        const int e = errno;
        ::close(fd);
        return fail(batch, target, e);
    }
    errno = 0;
    const bool written = write(stream);
    // A writer that fails while the stream has no error failed in its drawing (Cairo), whatever
    // errno a library left behind on the way.
    const bool drawn = written || std::ferror(stream) != 0;
    bool ok = written && std::ferror(stream) == 0;
    const int e = errno;
    ok = std::fflush(stream) == 0 && ok;
    ok = ::fsync(fd) == 0 && ok;
    const int synced = errno;
    ok = std::fclose(stream) == 0 && ok;
    if (!drawn) return fail(batch, target, 0, "the drawing failed");
    return ok || fail(batch, target, e != 0 ? e : synced != 0 ? synced : errno);
}

bool writeOutputByName(OutputBatch& batch, const std::string& target, const std::function<bool(const char*)>& write) {
    std::string name;
    const int fd = createTemporary(target, name);
    if (fd < 0) return fail(batch, target, errno);
    batch.files.push_back({target, name});
    ::close(fd);
    errno = 0;
    if (!write(name.c_str())) return fail(batch, target, errno);
    // The writer closed its file; make it last as the streamed ones do.
    const int again = ::open(name.c_str(), O_RDONLY);
    const bool synced = again >= 0 && ::fsync(again) == 0;
    if (again >= 0) ::close(again);
    return synced || fail(batch, target, errno);
}

bool commitOutputs(OutputBatch& batch) {
    while (!batch.files.empty()) {
        const PendingOutput f = batch.files.front();
        if (std::rename(f.temporary.c_str(), f.target.c_str()) != 0) return fail(batch, f.target, errno);
        batch.files.erase(batch.files.begin());
    }
    return true;
}

}  // namespace report
