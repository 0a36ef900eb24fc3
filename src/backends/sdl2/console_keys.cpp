// Standard input as a keyboard: one byte a key, the terminal switched to non-canonical mode.
#include "backends/sdl2/console_keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "backends/sdl2/clock.h"
#include "backends/sdl2/key_map.h"
#include "platform/private/backend.h"

namespace sdl2::console {
namespace {

constexpr uint16_t END_OF_INPUT_KEY = 0x1C0D;  // ENTER

// prepared is set on the first attempt, successful or not, so setup runs once. changed means saved
// holds settings that must be put back. ended, once set, stays set.
struct Terminal {
    bool prepared = false;
    bool changed = false;
    bool ended = false;
    termios saved{};
};
Terminal terminal;

// Raising the signal again under its default action lets the process still end by that signal,
// with the terminal already restored.
void restoreOnSignal(int signal) {
    restoreTerminal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Keys are read as they are typed and not echoed; the terminal is restored however we end.
void prepare() {
    if (terminal.prepared) return;
    terminal.prepared = true;
    // Piped or redirected input has no terminal settings to change and is read as it is.
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &terminal.saved) != 0) return;
    termios raw = terminal.saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
    terminal.changed = true;
    std::atexit(restoreTerminal);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, restoreOnSignal);
}

}  // namespace

// Clearing changed makes repeated calls harmless: an explicit call, the exit handler and a signal
// may each come here.
void restoreTerminal() {
    if (!terminal.changed) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &terminal.saved);
    terminal.changed = false;
}

bool readKeys(uint64_t untilUs, bool isKeyRead) {
    prepare();
    for (;;) {
        if (terminal.ended && isKeyRead) {
            platform::pushKey(END_OF_INPUT_KEY);
            return true;
        }
        const uint64_t now = monotonicUs();
        const uint64_t leftUs = untilUs > now ? untilUs - now : 0;
        // Rounded up, so that 1 us left waits 1 ms instead of spinning with a zero timeout. A
        // deadline already past gives 0, a plain poll. The cap keeps the value within int.
        const int timeoutMs = static_cast<int>(std::min<uint64_t>((leftUs + 999) / 1000, 1000000));
        // After the end of input there is nothing to watch: sleep out the time.
        pollfd in{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&in, terminal.ended ? 0 : 1, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            terminal.ended = true;
            continue;
        }
        if (ready == 0) {
            // A timeout before the deadline, as after the cap, goes round again with the time
            // left.
            if (monotonicUs() >= untilUs) return false;
            continue;
        }
        // A hang-up alone is not treated as the end here: read still delivers the bytes left in a
        // closed pipe, then returns 0.
        if (in.revents & (POLLNVAL | POLLERR)) {
            terminal.ended = true;
            continue;
        }
        unsigned char bytes[32];
        const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            terminal.ended = true;
            continue;
        }
        for (ssize_t i = 0; i < n; ++i) platform::pushKey(consoleByteCode(bytes[i]));
        return true;
    }
}

}  // namespace sdl2::console
