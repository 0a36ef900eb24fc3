// The browser backend: the framebuffer on the page's canvas, the page's key events as BIOS codes,
// the speaker through Web Audio; waits yield to the browser.
#pragma once

namespace web {

// Makes the page the backend in use.
void install();

// Tells the page that the program has ended with the given exit code.
void programEnded(int exitCode);

}  // namespace web
