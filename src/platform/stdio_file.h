// An open standard C stream with an owner: closed when the owner goes, on every path.
#pragma once

#include <cstdio>
#include <memory>

namespace platform {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
// Null when the file could not be opened.
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace platform
