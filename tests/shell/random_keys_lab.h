// The random-key walk's directory and what it can see of files: lab/ inside a directory of its
// own, with results files for the file dialog to find, and a fence around it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace random_keys {

// What a directory listing shows of a file: enough to see that it was written, replaced or removed.
struct FileState {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const std::filesystem::path& path);
std::string contentOf(const std::filesystem::path& path);

// outside/ holds lab/, where the program runs; the program may move into lab/sub/. Where the
// test may change its root, lab/ becomes the root, so that ".." in the file dialog leads
// nowhere; elsewhere the walk leaves the file dialog closed, as nothing else moves the current
// directory. Failures are reported through the test's assertions.
class Lab {
public:
    // Makes the directory and its files, fences it and moves into it.
    void open();
    // Out of the fence, back to the directory the test started in; checks that nothing outside
    // lab/ changed and removes it all.
    void close();

    // lab/ as the program sees it.
    const std::filesystem::path& root() const { return root_; }
    bool fenced() const { return fenced_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path outside_;
    std::filesystem::path directory_;  // lab/, as the test sees it from outside
    std::filesystem::path root_;
    std::map<std::string, FileState> outsideBefore_;
    bool fenced_ = false;
    int realRoot_ = -1;
};

}  // namespace random_keys
