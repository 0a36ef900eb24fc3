// A fresh directory under the system's temporary directory for one test, made current for the
// test's lifetime when asked, and removed with everything in it afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace tests {

class TemporaryDirectory {
public:
    enum class Enter { YES, NO };

    explicit TemporaryDirectory(const std::string& prefix, Enter enter = Enter::YES) {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / (prefix + "_XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp " << pattern;
            return;
        }
        path_ = pattern;
        if (enter == Enter::NO) return;
        previous_ = fs::current_path();
        fs::current_path(path_);
    }
    ~TemporaryDirectory() {
        namespace fs = std::filesystem;
        std::error_code ignored;
        if (!previous_.empty()) fs::current_path(previous_, ignored);
        if (path_.empty()) return;
        // A test may have taken the write permission away to make saving fail.
        fs::permissions(path_, fs::perms::owner_all, ignored);
        fs::remove_all(path_, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

}  // namespace tests
