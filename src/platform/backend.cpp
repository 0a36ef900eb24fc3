// The backend in use.
#include "platform/private/backend.h"

#include <chrono>
#include <thread>

#include "platform/private/core_reset.h"

namespace platform {
namespace {

// Until a backend is chosen: no display, a real monotonic clock, no input.
class NoBackend final : public Backend {
public:
    bool hasDisplay() override { return false; }
    void openDisplay(const Framebuffer&, bool) override {}
    void closeDisplay() override {}
    uint64_t nowUs() override {
        const auto since = std::chrono::steady_clock::now() - start_;
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
    }
    void waitUntilUs(uint64_t untilUs) override {
        const uint64_t now = nowUs();
        // The unsigned difference is taken only for a time still ahead: with now at 500 and
        // untilUs at 400 it would wrap into an enormous sleep.
        if (untilUs > now) std::this_thread::sleep_for(std::chrono::microseconds(untilUs - now));
    }
    void pollInput() override {}
    void present(const Framebuffer&) override {}
    void speaker(uint64_t, unsigned) override {}

private:
    // The zero of nowUs, taken when the object is constructed.
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

NoBackend noBackend;
Backend* current = &noBackend;

}  // namespace

// Only the address is kept, so the chosen backend must outlive its use here.
void useBackend(Backend& chosen) {
    current = &chosen;
    // Comes after the switch, since times from the previous backend's clock mean nothing on the
    // new one.
    resetPacing();
}

Backend& backend() { return *current; }

}  // namespace platform
