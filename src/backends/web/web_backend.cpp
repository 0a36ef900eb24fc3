// The browser backend. The program runs on the page's one thread: every wait hands the thread
// back to the browser (Asyncify unwinds the program's stack and rewinds it when the wait ends),
// and the page's key handler puts keys straight into the keyboard buffer and ends the wait.
#include "backends/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "backends/web/dom_keys.h"
#include "backends/web/web_audio.h"
#include "platform/lang.h"
#include "platform/private/backend.h"

namespace web {
namespace {

// The page's title: the program's name, as the window's on the desktop, and a note after it.
constexpr const char* PAGE_TITLE = lang::mark("Изучение явления резонанса");

// A blocking key read sleeps this long at most before the core asks again; a key ends it at once,
// and nothing else needs the program while it waits for one.
constexpr uint64_t KEY_WAIT_US = 10'000'000;

// clang-format off
// Sleeps for the given milliseconds or until the page's key handler calls Module.lab.wake().
EM_ASYNC_JS(void, web_sleep_ms, (double ms), {
    await new Promise(resolve => Module.lab.sleep(ms, resolve));
});
EM_JS(void, web_open_display, (int width, int height, int shownHeight), {
    Module.lab.openDisplay(width, height, shownHeight);
});
EM_JS(void, web_close_display, (), { Module.lab.closeDisplay(); });
EM_JS(void, web_present, (const uint8_t* rgba, int width, int height), {
    Module.lab.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
// Texts drawn, with their font, size and place: the page names the screen and announces notices
// with them.
EM_JS(void, web_text_drawn, (const char* utf8, int font, int size, int x, int y), {
    Module.lab.textDrawn(UTF8ToString(utf8), { font, size, x, y });
});
// The program waits for a key (a blocking read, or a polling loop that found none): counted
// for the page's test, which types its next key only then, as a student would.
EM_JS(void, web_key_wait, (), { ++Module.lab.keyWaits; });
EM_JS(void, web_screen_cleared, (), { Module.lab.screenCleared(); });
EM_JS(void, web_set_title, (const char* utf8), { document.title = UTF8ToString(utf8); });
EM_JS(void, web_program_ended, (int exitCode), { Module.lab.programEnded(exitCode); });
// clang-format on

class WebBackend final : public platform::Backend {
public:
    bool hasDisplay() override { return true; }
    void openDisplay(const platform::Framebuffer& fb, bool stretchTo4x3) override {
        web_open_display(fb.width, fb.height, stretchTo4x3 ? fb.width * 3 / 4 : fb.height);
    }
    void closeDisplay() override { web_close_display(); }
    uint64_t nowUs() override {
        const double ms = emscripten_get_now() - startMs_;
        return ms > 0 ? static_cast<uint64_t>(ms * 1000.0) : 0;
    }
    void waitUntilUs(uint64_t untilUs) override;
    // Keys come in while the program waits, so there is nothing to fetch.
    void pollInput() override {}
    void present(const platform::Framebuffer& fb) override;
    void speaker(uint64_t atUs, unsigned hertz) override { audio::speaker(atUs, hertz); }
    void waitForKey() override {
        web_key_wait();
        waitUntilUs(nowUs() + KEY_WAIT_US);
    }
    void waitForKeyUntilUs(uint64_t untilUs) override {
        web_key_wait();
        waitUntilUs(untilUs);
    }
    void textDrawn(const platform::TextDrawn& text) override {
        web_text_drawn(lang::toUtf8(text.text).c_str(), text.font, text.size, text.x, text.y);
    }
    void screenCleared() override { web_screen_cleared(); }
    void titleNote(const char* note) override {
        std::string title = lang::tr(PAGE_TITLE);
        if (*note != '\0') title = title + " — " + note;
        web_set_title(title.c_str());
    }

    // Counts the keys handed on, so that a wait knows one came.
    unsigned keysArrived = 0;

private:
    double startMs_ = emscripten_get_now();
    uint64_t lateUs_ = 0;  // how late the last wait woke, still to be paid back
    std::vector<uint32_t> rgba_;
};

WebBackend theBackend;

// The browser's timers fire a millisecond or more late, and a nested timer waits at least 4 ms.
// The lateness of the pacing's many short waits would add up, so a wait's lateness is paid back
// by the waits after it (up to MAX_LATE_US): on average the program keeps the desktop's pace.
constexpr uint64_t MAX_LATE_US = 10'000;

void WebBackend::waitUntilUs(uint64_t untilUs) {
    const unsigned keysBefore = keysArrived;
    for (;;) {
        const uint64_t now = nowUs();
        if (now >= untilUs || keysArrived != keysBefore) return;
        const uint64_t left = untilUs - now;
        if (left <= lateUs_) {
            lateUs_ -= left;
            return;
        }
        const uint64_t wakeUs = untilUs - lateUs_;
        lateUs_ = 0;
        web_sleep_ms(static_cast<double>(wakeUs - now) / 1000.0);
        const uint64_t woke = nowUs();
        if (woke > wakeUs) lateUs_ = std::min(woke - wakeUs, MAX_LATE_US);
    }
}

void WebBackend::present(const platform::Framebuffer& fb) {
    const std::size_t count = static_cast<std::size_t>(fb.width) * static_cast<std::size_t>(fb.height);
    rgba_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t rgb = i < fb.pixels.size() ? fb.palette[fb.pixels[i] & 0x0F] : 0u;
        // Canvas pixels are R, G, B, A bytes in memory order: little-endian 0xAABBGGRR.
        rgba_[i] = 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
    }
    web_present(reinterpret_cast<const uint8_t*>(rgba_.data()), fb.width, fb.height);
}

// The page writes a keydown's code and key here, each NUL-terminated, before it calls web_key_down.
std::array<char, 128> keyText{};

}  // namespace

void install() { platform::useBackend(theBackend); }

void programEnded(int exitCode) { web_program_ended(exitCode); }

}  // namespace web

extern "C" EMSCRIPTEN_KEEPALIVE char* web_key_text() { return web::keyText.data(); }

// A keydown of the page, its code and key in web_key_text. Returns 0 when the key means
// nothing here (the browser may have it), 1 when it went to the program, 2 for fullscreen,
// 3 for mute: the page keeps those two keys from the browser and acts on the first itself.
extern "C" EMSCRIPTEN_KEEPALIVE int web_key_down(unsigned modifiers) {
    web::keyText.back() = '\0';
    const char* text = web::keyText.data();
    const std::string_view code(text);
    const std::size_t keyStart = code.size() + 1;
    const std::string_view key =
        keyStart < web::keyText.size() ? std::string_view(text + keyStart) : std::string_view();
    const web::PageKey page = web::translateDomKey(code, key, modifiers);
    switch (page.own) {
        case keys::OwnKey::ToggleFullscreen: return 2;
        case keys::OwnKey::ToggleMute: web::audio::toggleMute(); return 3;
        // The page has no screenshot of its own: the browser's is there.
        case keys::OwnKey::Screenshot: return 0;
        case keys::OwnKey::None: break;
    }
    if (page.code == 0) return 0;
    platform::pushKey(page.code);
    ++web::theBackend.keysArrived;
    return 1;
}
