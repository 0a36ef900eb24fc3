// PNG pictures of the headless screen, as the window's screenshot key writes them.
#include <cstdio>

#include "backends/headless/harness.h"
#include "platform/core.h"
#include "platform/screenshot.h"

namespace headless {

bool writePng(const std::string& path) {
    std::string reason;
    if (platform::writeIndexedPng(path.c_str(), platform::framebuffer(), reason)) return true;
    std::fprintf(stderr, "headless: cannot write %s: %s\n", path.c_str(), reason.c_str());
    return false;
}

}  // namespace headless
