// The browser backend: the framebuffer on the page's canvas, the page's key events as BIOS codes,
// the speaker through Web Audio; waits yield to the browser.
#pragma once

#include "platform/backend.h"

namespace web {

platform::Backend& backend();

// Tells the page that the program has ended with the given exit code.
void programEnded(int exitCode);

}  // namespace web
