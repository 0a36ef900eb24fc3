// The headless backend: framebuffer in memory, virtual clock, key script, text and tone logs.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <utility>

#include "backends/headless/harness.h"
#include "backends/headless/serial_peer.h"
#include "platform/lang.h"
#include "platform/private/backend.h"
#include "platform/screenshot.h"

namespace headless {
namespace {

struct ScriptKey {
    uint64_t atUs;  // 0: as soon as the keyboard buffer is empty
    bool timed;
    uint16_t code;
    bool screenshot = false;  // the screenshot key: a picture of the screen, no key for the program
};

class HeadlessBackend final : public platform::Backend {
public:
    Options options{};
    uint64_t clockUs = 0;
    std::deque<ScriptKey> script;
    std::vector<TextEntry> texts;
    std::vector<BarEntry> bars;
    std::vector<ToneEntry> tones;
    int presents = 0;
    int waits = 0;
    std::function<void()> onPresent{};
    std::time_t wallClockOffsetS = 0;
    std::string title;  // the window title's note
    uint64_t lastPresentAtUs = 0;
    uint64_t idleSinceUs = 0;  // virtual time when polling with an empty script began
    bool idle = false;

    bool hasDisplay() override { return true; }
    void openDisplay(const platform::Framebuffer&, bool) override {}
    void closeDisplay() override {}
    uint64_t nowUs() override { return clockUs; }

    void waitUntilUs(uint64_t untilUs) override {
        ++waits;
        advanceTo(untilUs);
    }

    // The clock moves on to the time or to the first timed key on the way, whichever comes first.
    void advanceTo(uint64_t untilUs) {
        watchBuffer();
        deliverTimed();
        // A timed key that arrives on the way ends the wait early, as a key press does; the
        // screenshot key does not, since the program never sees it.
        while (!script.empty() && script.front().timed && script.front().atUs > clockUs &&
               script.front().atUs <= untilUs) {
            clockUs = script.front().atUs;
            if (deliverTimed()) return;
        }
        if (untilUs > clockUs) clockUs = untilUs;
        deliverTimed();
    }

    void pollInput() override {
        watchBuffer();
        deliverTimed();
        if (platform::keysWaiting() > 0) {
            idle = false;
            return;
        }
        askSource();
        if (script.empty()) {
            if (!idle) {
                idle = true;
                idleSinceUs = clockUs;
            } else if (clockUs - idleSinceUs >= options.idlePollLimitUs) {
                idle = false;
                throw ScriptEnded{};
            }
            return;
        }
        idle = false;
    }

    // A polling loop gets the next key of the script at its first wait, a timed key at its time.
    void waitForKeyUntilUs(uint64_t untilUs) override {
        ++waits;
        watchBuffer();
        deliverTimed();
        if (platform::keysWaiting() > 0) return;
        askSource();
        if (!script.empty() && !script.front().timed) {
            deliverNext();
            return;
        }
        // A long wait of an idle loop ends where the idle limit does, so that the poll after it
        // ends the script at that moment, as polling from tick to tick would.
        if (idle && script.empty() && idleSinceUs <= UINT64_MAX - options.idlePollLimitUs)
            untilUs = std::min(untilUs, std::max(clockUs, idleSinceUs + options.idlePollLimitUs));
        advanceTo(untilUs);
    }

    void present(const platform::Framebuffer&) override {
        if (onPresent) onPresent();
        ++presents;
        lastPresentAtUs = clockUs;
    }
    void speaker(uint64_t atUs, unsigned hertz) override { tones.push_back({atUs, hertz}); }

    void waitForKey() override {
        watchBuffer();
        deliverTimed();
        if (platform::keysWaiting() > 0) return;
        askSource();
        if (script.empty()) throw ScriptEnded{};
        if (script.front().atUs > clockUs) clockUs = script.front().atUs;
        deliverNext();
    }

    void textDrawn(const platform::TextDrawn& t) override {
        texts.push_back({t.text, t.x, t.y, t.colour, t.font, t.direction, t.size, t.horizontal, t.vertical, t.left,
                         t.top, t.right, t.bottom});
    }
    void barDrawn(int left, int top, int right, int bottom) override {
        bars.push_back({left, top, right, bottom, texts.size()});
    }
    void titleNote(const char* note) override { title = note; }
    // A fixed moment (5 January 2026, ten in the morning UTC), moved on by the virtual clock.
    std::time_t wallClock() override {
        return 1'767'607'200 + wallClockOffsetS + static_cast<std::time_t>(clockUs / 1'000'000);
    }

    void reset(const Options& opts) {
        options = opts;
        clockUs = 0;
        script.clear();
        texts.clear();
        bars.clear();
        tones.clear();
        presents = 0;
        waits = 0;
        onPresent = {};
        wallClockOffsetS = 0;
        lastPresentAtUs = 0;
        title.clear();
        idle = false;
        waiting.clear();
        frontSinceUs = 0;
    }

private:
    // The keys in the keyboard buffer with their times of arrival, oldest first.
    std::deque<ScriptKey> waiting;
    uint64_t frontSinceUs = 0;  // when the program last took a key from the buffer

    void askSource() {
        if (script.empty() && options.keySource) options.keySource();
    }

    void deliverCode(uint16_t code) {
        const int before = platform::keysWaiting();
        platform::pushKey(code);
        if (platform::keysWaiting() > before) waiting.push_back({clockUs, true, code});
    }

    // The program takes keys from the front of the buffer between two calls of the backend. A
    // key behind others waits for them to be taken first: it is watched from the moment it
    // leads the buffer, so that a screen that takes one key per step is not taken for one that
    // does not look.
    void watchBuffer() {
        bool taken = false;
        while (waiting.size() > static_cast<std::size_t>(platform::keysWaiting())) {
            waiting.pop_front();
            taken = true;
        }
        if (taken) frontSinceUs = clockUs;
        if (options.keyWaitLimitUs == 0 || waiting.empty()) return;
        if (clockUs - std::max(waiting.front().atUs, frontSinceUs) > options.keyWaitLimitUs)
            throw KeyNotTaken{waiting.front().atUs, waiting.front().code};
    }

    // Timed keys whose time has come arrive in order, as long as they lead the script; true
    // when one of them was a key for the program.
    bool deliverTimed() {
        bool key = false;
        while (!script.empty() && script.front().timed && script.front().atUs <= clockUs) {
            key = deliver(script.front()) || key;
            script.pop_front();
        }
        return key;
    }

    void deliverNext() {
        if (script.empty()) return;
        deliver(script.front());
        script.pop_front();
    }

    bool deliver(const ScriptKey& key) {
        if (!key.screenshot) {
            deliverCode(key.code);
            return true;
        }
        const platform::Screenshot shot = platform::takeScreenshot();
        if (!shot.written) std::fprintf(stderr, "headless: no screenshot: %s\n", shot.reason.c_str());
        return false;
    }
};

HeadlessBackend instance;

// Scan codes of the printable ASCII characters on a US keyboard, shifted or not.
uint16_t scanCodeOf(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    static constexpr struct {
        const char* chars;
        uint8_t firstScan;
        // clang-format off
    } TABLE[] = {
        {"1234567890-=", 0x02}, {"!@#$%^&*()_+", 0x02}, {"qwertyuiop[]", 0x10}, {"QWERTYUIOP{}", 0x10},
        {"asdfghjkl;'`", 0x1E}, {"ASDFGHJKL:\"~", 0x1E}, {"\\zxcvbnm,./", 0x2B}, {"|ZXCVBNM<>?", 0x2B},
    };
    // clang-format on
    for (const auto& row : TABLE)
        for (int i = 0; row.chars[i]; ++i)
            if (static_cast<unsigned char>(row.chars[i]) == u)
                return static_cast<uint16_t>((row.firstScan + i) << 8 | u);
    if (c == ' ') return 0x3920;
    return u;
}

}  // namespace

void install(const Options& options) {
    instance.reset(options);
    platform::useBackend(instance);
    platform::resetCore(options.farHeapLimitBytes);
    platform::setEmulatedAdapter(options.adapter);
    // A test never reaches the machine's real serial ports: with no peer no device opens.
    installSerialPeer(nullptr);
}

void pushKeys(std::initializer_list<uint16_t> codes) {
    for (uint16_t code : codes) pushKey(code);
}

void pushKey(uint16_t code) { instance.script.push_back({0, false, code}); }

void pushKeyAt(uint64_t atUs, uint16_t code) { instance.script.push_back({atUs, true, code}); }

void pushScreenshotKey() { instance.script.push_back({0, false, 0, true}); }

void pushScreenshotKeyAt(uint64_t atUs) { instance.script.push_back({atUs, true, 0, true}); }

void typeText(const std::string& ascii) {
    for (char c : ascii) pushKey(scanCodeOf(c));
}

const std::vector<TextEntry>& textLog() { return instance.texts; }
const std::vector<BarEntry>& barLog() { return instance.bars; }

std::vector<TextEntry> findText(const std::string& utf8) {
    std::vector<TextEntry> found;
    for (const TextEntry& entry : instance.texts)
        if (lang::toUtf8(entry.text) == utf8) found.push_back(entry);
    return found;
}

const std::vector<ToneEntry>& toneLog() { return instance.tones; }

void clearLogs() {
    instance.texts.clear();
    instance.bars.clear();
    instance.tones.clear();
}

uint64_t nowUs() { return instance.clockUs; }

int pixel(int x, int y) {
    const platform::Framebuffer& fb = platform::framebuffer();
    if (x < 0 || y < 0 || x >= fb.width || y >= fb.height) return -1;
    return fb.pixels[static_cast<std::size_t>(y) * fb.width + x];
}

int presentCount() { return instance.presents; }
const std::string& titleNote() { return instance.title; }

uint64_t lastPresentUs() { return instance.lastPresentAtUs; }

void watchPresents(std::function<void()> onPresent) { instance.onPresent = std::move(onPresent); }

int waitCount() { return instance.waits; }

void setWallClockOffsetS(std::time_t offsetS) { instance.wallClockOffsetS = offsetS; }

std::size_t scriptKeysLeft() { return instance.script.size(); }

}  // namespace headless
