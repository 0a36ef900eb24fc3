// The real backend: the framebuffer in a window, its key events as BIOS codes, the speaker as sound.
#include "backends/sdl2/sdl2_backend.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "backends/sdl2/audio_out.h"
#include "backends/sdl2/clock.h"
#include "backends/sdl2/console_keys.h"
#include "backends/sdl2/key_map.h"
#include "backends/sdl2/sound_card_device.h"
#include "backends/sdl2/window_icon.h"
#include "platform/private/backend.h"
#include "platform/cp866.h"
#include "platform/lang.h"
#include "platform/program_name.h"
#include "platform/screenshot.h"

namespace sdl2 {
namespace {

constexpr const char* WINDOW_TITLE = lang::mark("Изучение явления резонанса");
// Room left on the desktop for the window's title bar and frame.
constexpr int DECORATION_HEIGHT = 48;
// How long the title names a screenshot's file.
constexpr Uint32 SCREENSHOT_TITLE_MS = 2000;
// The event that puts the title back after a screenshot, pushed by SDL's timer thread.
std::atomic<Uint32> titleEvent{0};
// Developer diagnostic: print when the first frame reached the screen.
constexpr const char* TRACE_FIRST_FRAME = "RESONANCE_TRACE_FIRST_FRAME";

// What the text event that follows a key-down is for.
enum class TextFor { Nothing, Key, Dropped };

class Sdl2Backend final : public platform::Backend {
public:
    bool hasDisplay() override;
    void openDisplay(const platform::Framebuffer& fb, bool stretchTo4x3) override;
    void closeDisplay() override;
    uint64_t nowUs() override { return monotonicUs(); }
    void waitUntilUs(uint64_t untilUs) override;
    void waitForKeyUntilUs(uint64_t untilUs) override;
    void pollInput() override;
    void present(const platform::Framebuffer& fb) override;
    void speaker(uint64_t atUs, unsigned hertz) override { audio::speaker(atUs, hertz); }
    void waitForKey() override;
    void titleNote(const char* note) override;

    [[noreturn]] void quit();
    void shutdown();

private:
    bool handle(const SDL_Event& event);
    bool handleKeyDown(const SDL_KeyboardEvent& key);
    bool handleText(const SDL_TextInputEvent& text);
    void handleWindow(const SDL_WindowEvent& window);
    bool makeTexture(int width, int height);
    SDL_Rect placement(int& factor);
    void redraw();
    bool redrawPart(const SDL_Rect& area);
    void toggleFullscreen();
    void screenshot();
    void updateKeyboardGrab();
    bool drain();

    bool probed_ = false;
    bool video_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool textureFilled_ = false;  // the texture holds the framebuffer of the last present
    bool keepsPicture_ = false;   // the renderer draws into the window's own pixels, kept between presents
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    int logicalWidth_ = 640;  // the mode as shown, 4:3 when stretched
    int logicalHeight_ = 480;
    bool fullscreen_ = false;
    int windowedWidth_ = 0;  // the window's size before full screen, given back after it
    int windowedHeight_ = 0;
    bool focused_ = false;
    bool presented_ = false;
    bool pictured_ = false;  // a frame with something not black in it was shown
    TextFor textFor_ = TextFor::Nothing;
    uint8_t textScan_ = 0;
    uint64_t lastPumpUs_ = 0;
    Sint32 screenshots_ = 0;  // only the latest screenshot's event puts the title back
    // The program's name and its note; made when the window opens, since the backend exists from
    // before the language is chosen.
    std::string title_;
};

Sdl2Backend theBackend;

void traceFrame(const char* what) {
    if (std::getenv(TRACE_FIRST_FRAME) == nullptr) return;
    const auto epochUs =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::fprintf(stderr, "%s-epoch-us %lld clock-us %llu\n", what, static_cast<long long>(epochUs),
                 static_cast<unsigned long long>(monotonicUs()));
}

// At exit only what outlives the process is put right: the sound thread and the terminal. The
// window goes with the process, and the exit may come from a lost display, where SDL would hang.
void shutdownAtExit() {
    card::soundCard().close();
    audio::close();
    console::restoreTerminal();
}

bool Sdl2Backend::hasDisplay() {
    if (probed_) return video_;
    probed_ = true;
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_APP_NAME, "resonance");
    // Sixteen colours shown when they change need no GPU: the software renderer starts in a
    // few milliseconds where an OpenGL context takes a hundred or more and a thread per core.
    // SDL_RENDER_DRIVER in the environment still chooses another renderer.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Video and timer only: a joystick or sensor subsystem would make the event wait poll every
    // millisecond instead of sleeping on the display connection.
    video_ = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER) == 0;
    // SDL falls back to drivers without a screen or a keyboard: for us that is no display.
    const char* driver = video_ ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver != nullptr && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        video_ = false;
    }
    // The program is driven by the keyboard alone: other input need not wake a wait.
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_FINGERDOWN,
                        SDL_FINGERUP, SDL_FINGERMOTION, SDL_KEYUP, SDL_TEXTEDITING})
        SDL_EventState(type, SDL_IGNORE);
    std::atexit(shutdownAtExit);
    return video_;
}

bool Sdl2Backend::makeTexture(int width, int height) {
    if (texture_ != nullptr && textureWidth_ == width && textureHeight_ == height) return true;
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    textureWidth_ = texture_ != nullptr ? width : 0;
    textureHeight_ = texture_ != nullptr ? height : 0;
    textureFilled_ = false;
    if (texture_ == nullptr) return false;
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    return true;
}

void Sdl2Backend::openDisplay(const platform::Framebuffer& fb, bool stretchTo4x3) {
    if (!hasDisplay()) return;
    logicalWidth_ = fb.width;
    logicalHeight_ = stretchTo4x3 ? fb.width * 3 / 4 : fb.height;

    // The largest whole factor that fits the desktop.
    SDL_Rect desktop{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) SDL_GetDisplayBounds(0, &desktop);
    const int factor =
        std::max(1, std::min(desktop.w / logicalWidth_, (desktop.h - DECORATION_HEIGHT) / logicalHeight_));
    const int width = logicalWidth_ * factor;
    const int height = logicalHeight_ * factor;

    if (window_ == nullptr) {
        if (title_.empty()) title_ = lang::tr(WINDOW_TITLE);
        window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_RESIZABLE);
        if (window_ == nullptr) {
            std::fprintf(stderr, "%s: %s: %s\n", platform::programName(), lang::tr("окно не открывается"),
                         SDL_GetError());
            return;
        }
        setWindowIcon(window_);
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_ == nullptr) {
            std::fprintf(stderr, "%s: %s: %s\n", platform::programName(), lang::tr("в окне нельзя рисовать"),
                         SDL_GetError());
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            return;
        }
        SDL_RendererInfo info{};
        keepsPicture_ = SDL_GetRendererInfo(renderer_, &info) == 0 && info.name != nullptr &&
                        std::string_view(info.name) == "software";
        SDL_StartTextInput();
    } else if (!fullscreen_) {
        SDL_SetWindowSize(window_, width, height);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    } else {
        // Leaving full screen gives the window of the new mode.
        windowedWidth_ = width;
        windowedHeight_ = height;
    }
    makeTexture(fb.width, fb.height);
    // Black until the first frame, and after a mode change.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
}

void Sdl2Backend::closeDisplay() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    textureWidth_ = textureHeight_ = 0;
    fullscreen_ = false;
}

void Sdl2Backend::present(const platform::Framebuffer& fb) {
    if (renderer_ == nullptr || !makeTexture(fb.width, fb.height)) return;
    // Only the changed area is converted and shown; a new texture takes the whole framebuffer.
    SDL_Rect area{0, 0, fb.width, fb.height};
    const platform::PixelRect& d = fb.dirtyRect;
    const bool part = textureFilled_ && fb.dirty && d.left >= 0 && d.top >= 0 && d.right >= d.left &&
                      d.bottom >= d.top && d.right < fb.width && d.bottom < fb.height;
    if (part) area = {d.left, d.top, d.right - d.left + 1, d.bottom - d.top + 1};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, &area, &pixels, &pitch) != 0) return;
    const std::size_t count = fb.pixels.size();
    for (int y = 0; y < area.h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
        const std::size_t start = static_cast<std::size_t>(area.y + y) * static_cast<std::size_t>(fb.width) +
                                  static_cast<std::size_t>(area.x);
        for (int x = 0; x < area.w; ++x) {
            const std::size_t i = start + static_cast<std::size_t>(x);
            row[x] = 0xFF000000u | (i < count ? fb.palette[fb.pixels[i] & 0x0F] : 0u);
        }
    }
    SDL_UnlockTexture(texture_);
    textureFilled_ = true;
    if (!part || !redrawPart(area)) redraw();

    // The first present is often all black; the trace tells it from the first picture.
    static const bool tracing = std::getenv(TRACE_FIRST_FRAME) != nullptr;
    const bool first = !presented_;
    const bool picture = tracing && !pictured_ && std::any_of(fb.pixels.begin(), fb.pixels.end(), [&](uint8_t p) {
                             return (fb.palette[p & 0x0F] & 0xFFFFFFu) != 0;
                         });
    if (first) traceFrame("first-frame");
    if (picture) {
        pictured_ = true;
        traceFrame("first-picture");
    }
    if (first) {
        presented_ = true;
        // The sound device opens after the first frame, so that opening it does not delay the window.
        audio::open();
    }
}

// Where the picture goes: scaled by the largest whole factor that fits the window (0 when none
// fits and it is shrunk to fit instead), centred.
SDL_Rect Sdl2Backend::placement(int& factor) {
    int outW = 0;
    int outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    SDL_Rect target{0, 0, logicalWidth_, logicalHeight_};
    factor = std::max(0, std::min(outW / logicalWidth_, outH / logicalHeight_));
    if (factor >= 1) {
        target.w = logicalWidth_ * factor;
        target.h = logicalHeight_ * factor;
    } else if (outW * logicalHeight_ < outH * logicalWidth_) {
        target.w = outW;
        target.h = outW * logicalHeight_ / logicalWidth_;
    } else {
        target.h = outH;
        target.w = outH * logicalWidth_ / logicalHeight_;
    }
    target.x = (outW - target.w) / 2;
    target.y = (outH - target.h) / 2;
    return target;
}

// The texture placed in the window, on black.
void Sdl2Backend::redraw() {
    if (renderer_ == nullptr || texture_ == nullptr) return;
    int factor = 0;
    const SDL_Rect target = placement(factor);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

// Scaling the whole picture is most of a present's cost, and a flashing panel changes a small
// part of it. Where the window keeps what was drawn and each framebuffer pixel is a whole square
// of window pixels, only the changed area is drawn again; false where the whole must be.
bool Sdl2Backend::redrawPart(const SDL_Rect& area) {
    if (!keepsPicture_ || logicalWidth_ != textureWidth_ || logicalHeight_ != textureHeight_) return false;
    int factor = 0;
    const SDL_Rect target = placement(factor);
    if (factor < 1) return false;
    const SDL_Rect to{target.x + area.x * factor, target.y + area.y * factor, area.w * factor, area.h * factor};
    SDL_RenderCopy(renderer_, texture_, &area, &to);
    SDL_RenderPresent(renderer_);
    return true;
}

void Sdl2Backend::toggleFullscreen() {
    if (window_ == nullptr) return;
    fullscreen_ = !fullscreen_;
    if (fullscreen_) SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!fullscreen_ && windowedWidth_ > 0 && windowedHeight_ > 0) {
        // Without a window manager the window never changes size, yet SDL takes it for the
        // desktop's size from then on, and no event of the window system corrects it. Setting the
        // windowed size again makes SDL's size, and with it the drawable, the window's again.
        SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
    }
    SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
    updateKeyboardGrab();
    redraw();
}

// Full screen takes the whole keyboard, so that desktop shortcuts such as Ctrl+F5 reach the
// program; a window leaves them to the desktop, so Alt+Tab still works there.
void Sdl2Backend::updateKeyboardGrab() {
    if (window_ != nullptr) SDL_SetWindowKeyboardGrab(window_, fullscreen_ && focused_ ? SDL_TRUE : SDL_FALSE);
}

void Sdl2Backend::handleWindow(const SDL_WindowEvent& window) {
    switch (window.event) {
        // Every change of the window's state places the picture anew in the drawable's size.
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: redraw(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            updateKeyboardGrab();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            updateKeyboardGrab();
            break;
        default: break;
    }
}

bool Sdl2Backend::handleKeyDown(const SDL_KeyboardEvent& key) {
    const KeyDown down = translateKeyDown(key.keysym.scancode, key.keysym.mod);
    textFor_ = down.awaitsText ? TextFor::Key : TextFor::Dropped;
    textScan_ = down.textScan;
    switch (down.own) {
        case OwnKey::ToggleFullscreen:
            if (key.repeat == 0) toggleFullscreen();
            return false;
        case OwnKey::ToggleMute:
            if (key.repeat == 0) audio::toggleMute();
            return false;
        case OwnKey::Screenshot:
            if (key.repeat == 0) screenshot();
            return false;
        case OwnKey::None: break;
    }
    // Held keys repeat through the window system's auto-repeat, like the BIOS typematic. A
    // repeat that comes while the program has not yet taken the key before it would only pile up
    // behind a slow screen and go on after the key is let go: it is dropped, with its character.
    if (key.repeat != 0 && platform::keysWaiting() > 0) {
        textFor_ = TextFor::Dropped;
        return false;
    }
    if (down.code == 0) return false;
    platform::pushKey(down.code);
    return true;
}

// A character goes with the scan byte of the key-down just before it.
bool Sdl2Backend::handleText(const SDL_TextInputEvent& text) {
    const TextFor textFor = textFor_;
    textFor_ = TextFor::Nothing;
    if (textFor == TextFor::Dropped) return false;
    uint8_t scan = textFor == TextFor::Key ? textScan_ : 0;
    const std::string_view utf8(text.text);
    bool pushed = false;
    for (std::size_t pos = 0; pos < utf8.size();) {
        platform::pushKey(textKeyCode(scan, cp866::decodeUtf8(utf8, pos)));
        scan = 0;
        pushed = true;
    }
    return pushed;
}

void Sdl2Backend::titleNote(const char* note) {
    // A plain hyphen: SDL's X11 title update drops characters outside the locale's charset,
    // and with them the whole new title, for a dash.
    title_ = lang::tr(WINDOW_TITLE);
    if (*note != '\0') title_ = title_ + " - " + note;
    if (window_ != nullptr) SDL_SetWindowTitle(window_, title_.c_str());
}

// The screen as it is to a PNG file, without a key or a drawing for the program. The title names
// the file (or says why there is none) for a while; a timer's event puts it back, so that no
// wait of the program needs to look at the time for it.
void Sdl2Backend::screenshot() {
    const platform::Screenshot shot = platform::takeScreenshot();
    std::string note = shot.fileName;
    if (!shot.written) {
        note = std::string(lang::tr("снимок экрана не записан")) + ": " + shot.reason;
        std::fprintf(stderr, "%s: %s\n", platform::programName(), note.c_str());
    }
    if (window_ == nullptr) return;
    if (titleEvent == 0) titleEvent = SDL_RegisterEvents(1);
    if (titleEvent == static_cast<Uint32>(-1)) return;
    SDL_SetWindowTitle(window_, note.c_str());
    ++screenshots_;
    // The timer runs on SDL's timer thread: it is given the screenshot's number, not the backend.
    SDL_AddTimer(
        SCREENSHOT_TITLE_MS,
        [](Uint32, void* param) -> Uint32 {
            SDL_Event back{};
            back.type = titleEvent;
            back.user.code = static_cast<Sint32>(reinterpret_cast<intptr_t>(param));
            SDL_PushEvent(&back);
            return 0;
        },
        reinterpret_cast<void*>(static_cast<intptr_t>(screenshots_)));
}

bool Sdl2Backend::handle(const SDL_Event& event) {
    if (titleEvent != 0 && event.type == titleEvent) {
        if (event.user.code == screenshots_ && window_ != nullptr) SDL_SetWindowTitle(window_, title_.c_str());
        return false;
    }
    switch (event.type) {
        case SDL_QUIT: quit();
        case SDL_KEYDOWN: return handleKeyDown(event.key);
        case SDL_TEXTINPUT: return handleText(event.text);
        case SDL_WINDOWEVENT: handleWindow(event.window); return false;
        case SDL_AUDIODEVICEREMOVED: card::deviceRemoved(event.adevice.which); return false;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // The texture may be lost: show the framebuffer again.
            if (texture_ != nullptr) SDL_DestroyTexture(texture_);
            texture_ = nullptr;
            present(platform::framebuffer());
            return false;
        default: return false;
    }
}

// Handles every waiting event; true when a key was handed on. Reading the display connection
// costs several system calls, and polling loops come here every millisecond: it is read at most
// every PUMP_US, which no typist notices.
bool Sdl2Backend::drain() {
    constexpr uint64_t PUMP_US = 4000;
    const uint64_t now = monotonicUs();
    if (now - lastPumpUs_ >= PUMP_US) {
        SDL_PumpEvents();
        lastPumpUs_ = now;
    }
    bool key = false;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) key = handle(event) || key;
    return key;
}

void Sdl2Backend::pollInput() {
    if (window_ == nullptr) {
        console::readKeys(0, false);
        return;
    }
    drain();
}

// A wait longer than this is a long wait: the audio may go idle during it (audio::idle).
constexpr uint64_t LONG_WAIT_US = 10'000;

void Sdl2Backend::waitUntilUs(uint64_t untilUs) {
    if (window_ == nullptr) {
        console::readKeys(untilUs, false);
        return;
    }
    // The event wait counts whole milliseconds and wakes late: it sleeps all but the last
    // millisecond or two, and a precise sleep ends the wait on time, so that delays keep the
    // rhythm of tones.
    constexpr uint64_t PRECISE_US = 2000;
    if (drain()) return;
    if (untilUs > monotonicUs() + LONG_WAIT_US) audio::idle();
    for (;;) {
        const uint64_t now = monotonicUs();
        if (now >= untilUs) return;
        const uint64_t leftUs = untilUs - now;
        if (leftUs <= PRECISE_US) {
            // Events that come meanwhile wait for the next poll, at most two milliseconds.
            std::this_thread::sleep_for(std::chrono::microseconds(leftUs));
            return;
        }
        const int timeoutMs = static_cast<int>(std::min<uint64_t>((leftUs - PRECISE_US) / 1000 + 1, 1000000));
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, timeoutMs) != 0) {
            const bool key = handle(event);
            if (drain() || key) return;
        } else if (monotonicUs() + 1000 < untilUs - PRECISE_US) {
            // The wait failed early: sleep rather than spin on it.
            SDL_Delay(1);
        }
    }
}

// A polling loop waits for the next tick or frame: a millisecond late does not matter there, so
// one event wait does, without the precise sleep at its end.
void Sdl2Backend::waitForKeyUntilUs(uint64_t untilUs) {
    if (window_ == nullptr) {
        console::readKeys(untilUs, false);
        return;
    }
    if (drain()) return;
    const uint64_t now = monotonicUs();
    if (now >= untilUs) return;
    if (untilUs - now > LONG_WAIT_US) audio::idle();
    const int timeoutMs = static_cast<int>(std::min<uint64_t>((untilUs - now + 999) / 1000, 1000000));
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeoutMs) != 0) {
        handle(event);
        drain();
    }
}

// A blocking key read sleeps in the event wait; the core asks again after each return.
void Sdl2Backend::waitForKey() {
    constexpr uint64_t WAIT_US = 500'000;
    audio::idle();
    // Only a blocking read takes the end of standard input as a key: polls and delays must not,
    // or emptying the buffer would never end.
    if (window_ == nullptr)
        console::readKeys(monotonicUs() + WAIT_US, true);
    else
        waitUntilUs(monotonicUs() + WAIT_US);
}

void Sdl2Backend::shutdown() {
    card::soundCard().close();
    audio::close();
    closeDisplay();
    console::restoreTerminal();
    if (probed_) SDL_Quit();
    probed_ = false;
    video_ = false;
}

// Closing the window ends the program as a normal end does.
void Sdl2Backend::quit() {
    shutdown();
    std::exit(0);
}

}  // namespace

void install() {
    platform::useSoundCardBackend(&card::soundCard());
    platform::useBackend(theBackend);
}

}  // namespace sdl2
