// Screenshots: the framebuffer as an indexed PNG with the mode's 16-colour palette, for the
// window's screenshot key and for the headless backend's pictures of the screen.
#pragma once

#include <ctime>
#include <string>

#include "platform/framebuffer.h"

namespace platform {

// Writes the framebuffer as a 4-bit indexed PNG whose palette is the framebuffer's palette,
// creating the file (an existing one is replaced). False, with the reason, when it could not be
// written; a partly written file is removed.
bool writeIndexedPng(const char* path, const Framebuffer& fb, std::string& reason);

// What a screenshot gave: the file's name, or why there is none.
struct Screenshot {
    bool written = false;
    std::string fileName;
    std::string reason;
};

// Writes the current framebuffer to resonance-YYYYMMDD-HHMMSS.png in the current directory, the
// name taken from the local time `when`; a name already taken gets a suffix (-2, -3 …), so that
// no earlier picture is replaced. Draws nothing and touches neither the keys nor the clock.
Screenshot takeScreenshot(std::time_t when);
// The same at the present moment.
Screenshot takeScreenshot();

}  // namespace platform
