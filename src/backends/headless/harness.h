// Headless backend for tests and tools: framebuffer in memory, virtual clock, key script,
// logs of the text drawn and of the speaker, PNG pictures of the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace headless {

struct Options {
    int adapter = bgi::VGA;               // what detectgraph reports (see platform::setEmulatedAdapter)
    unsigned long farHeapLimitBytes = 0;  // 0: no limit
    // A program that only polls for keys after the script has run out would never end: after
    // this much virtual time of polling with an empty script, the poll throws ScriptEnded too.
    uint64_t idlePollLimitUs = 600'000'000;
    // Asked for keys whenever the program looks for one (a poll or a blocking read) and finds
    // the keyboard buffer and the script empty; it may push keys. When it pushes none, the
    // script ends as it would without a source. Lets a test make keys on demand and look at the
    // program between them.
    std::function<void()> keySource{};
    // A key that has led the keyboard buffer this long without being taken (the program did
    // not look at its keys for that long) throws KeyNotTaken out of the backend; 0: keys may
    // wait for ever.
    uint64_t keyWaitLimitUs = 0;
};

// Installs the headless backend with a fresh state: clock at 0, no keys, empty logs, no
// graphics mode, default graphics state, far heap empty.
void install(const Options& options = {});

// Keys of the script, delivered in order, one at a time into an empty keyboard buffer: at once
// to a blocking read (bioskey(0)); to polls (bioskey(1)) only when a polling loop waits, that is
// from the 11th empty poll in a row with nothing but clock reads between them (a wait loop, not
// the emptying of the buffer around screens, which thus never swallows the script).
// Polls between notes of a melody or steps of an animation get no script keys: use pushKeyAt
// for a key at a given moment.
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

// Thrown out of a blocking key read when the script has no keys left and the key source gives
// none (or out of a poll, see Options::idlePollLimitUs): ends a scenario.
struct ScriptEnded {};

// Thrown when a key led the keyboard buffer longer than Options::keyWaitLimitUs.
struct KeyNotTaken {
    uint64_t arrivedUs = 0;
    uint16_t code = 0;
};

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
    int left = 0;  // the box it covers, corners included
    int top = 0;
    int right = 0;
    int bottom = 0;
};
const std::vector<TextEntry>& textLog();
// Every bar filled, in screen coordinates, with the number of texts drawn before it.
struct BarEntry {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    std::size_t textsBefore = 0;
};
const std::vector<BarEntry>& barLog();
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
// Called at every present with the screen as presented (pixel reads it); an empty function ends
// the watch, and so does install.
void watchPresents(std::function<void()> onPresent);
// Number of times the core waited on the clock since install: each wait ends in a wake-up of the
// program.
int waitCount();
// The wall clock (platform::wallClock) runs so many seconds off its fixed moment, as on a PC whose
// clock is wrong; 0 after install.
void setWallClockOffsetS(std::time_t offsetS);
// The note the window's title would carry (platform::setTitleNote).
const std::string& titleNote();
// Keys of the script not yet delivered to the keyboard buffer.
std::size_t scriptKeysLeft();

}  // namespace headless
