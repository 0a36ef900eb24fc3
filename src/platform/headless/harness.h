// Headless backend for tests and tools: framebuffer in memory, virtual clock, key script,
// logs of the text drawn and of the speaker, PNG pictures of the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace headless {

struct Options {
    int adapter = 9;                        // what detectgraph reports (see platform::setEmulatedAdapter)
    unsigned long farHeapLimitBytes = 0;    // 0: no limit
    // A program that only polls for keys after the script has run out would never end: after
    // this much virtual time of polling with an empty script, the poll throws ScriptEnded too.
    uint64_t idlePollLimitUs = 600'000'000;
};

// Installs the headless backend with a fresh state: clock at 0, no keys, empty logs, no
// graphics mode, default graphics state, far heap empty.
void install(const Options& options = {});

// Keys of the script, delivered in order, one at a time into an empty keyboard buffer: at once
// to a blocking read (bioskey(0)); to polls (bioskey(1)) once the program has found the buffer
// empty 10 times in a row, each poll within 10 ms of virtual time of the one before (a polling
// wait loop, not the emptying of the buffer around screens, which thus never swallows the
// script). A poll loop slower than that (one poll per note of a melody) gets no script keys:
// use pushKeyAt for a key at a given moment.
void pushKeys(std::initializer_list<uint16_t> codes);
void pushKey(uint16_t code);
// A key that arrives in the keyboard buffer when the virtual clock reaches the given time (a
// blocking read with nothing else to do jumps the clock there). It keeps its place in the script.
void pushKeyAt(uint64_t atUs, uint16_t code);
// The screenshot key (PrintScreen), in the script's order or at a time: the screen goes to a PNG
// file in the current directory as the window's key writes it (platform::takeScreenshot), and
// the program receives nothing; a wait that it falls into goes on.
void pushScreenshotKey();
void pushScreenshotKeyAt(uint64_t atUs);
// Printable text typed as keys (ASCII only; each character with its scan code).
void typeText(const std::string& ascii);

// Thrown out of a blocking key read when the script has no keys left (or out of a poll, see
// Options::idlePollLimitUs): ends a scenario.
struct ScriptEnded {};

struct TextEntry {
    std::string text;  // CP866 bytes as drawn
    int x = 0;         // the point passed to outtextxy, in screen coordinates (viewport applied)
    int y = 0;
    int colour = 0;
    int font = 0;
    int direction = 0;
    int size = 0;
    int horizontal = 0;  // justification
    int vertical = 0;
};
const std::vector<TextEntry>& textLog();
// Entries whose text, converted to UTF-8, equals the given string.
std::vector<TextEntry> findText(const std::string& utf8);

struct ToneEntry {
    uint64_t atUs = 0;
    unsigned hertz = 0;  // 0: speaker off
};
const std::vector<ToneEntry>& toneLog();

void clearLogs();
uint64_t nowUs();
// Colour index at a screen pixel, -1 outside the screen.
int pixel(int x, int y);
bool writePng(const std::string& path);
// Number of times the core presented the framebuffer.
int presentCount();
// Virtual time of the last present, 0 before the first.
uint64_t lastPresentUs();
// Keys of the script not yet delivered to the keyboard buffer.
std::size_t scriptKeysLeft();

}  // namespace headless
