// The page's sound card: every call goes to labCard of sound_card.js; the waits (opening, which
// may ask the user, and recording) hand the thread back to the browser through Asyncify, as the
// page's other waits do, so that the page, its display and its keys stay alive.
#include "backends/web/web_sound_card.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/pacing.h"
#include "platform/private/backend.h"

namespace web {
namespace {

using platform::SoundCardFault;

// A record looks for its frames at least this often, so that keys and the display stay alive.
constexpr uint64_t LONGEST_NAP_US = 20'000;
constexpr uint64_t SHORTEST_NAP_US = 1'000;

// clang-format off
// The names, NUL-separated, in a block the caller frees.
EM_ASYNC_JS(char*, web_card_names, (), {
    const names = await Module.labCard.names();
    const nul = String.fromCharCode(0);
    const text = names.join(nul) + nul;
    const bytes = lengthBytesUTF8(text) + 1;
    const block = _malloc(bytes);
    stringToUTF8(text, block, bytes);
    return block;
});
EM_ASYNC_JS(int, web_card_open, (const char* name), {
    return await Module.labCard.open(UTF8ToString(name));
});
EM_JS(void, web_card_close, (), { Module.labCard.close(); });
EM_JS(int, web_card_is_open, (), { return Module.labCard.isOpen() ? 1 : 0; });
EM_JS(int, web_card_fault, (), { return Module.labCard.fault(); });
EM_JS(char*, web_card_name, (), {
    const name = Module.labCard.name();
    const bytes = lengthBytesUTF8(name) + 1;
    const block = _malloc(bytes);
    stringToUTF8(name, block, bytes);
    return block;
});
EM_JS(void, web_card_generator, (double hertz, float level), { Module.labCard.generator(hertz, level); });
EM_JS(void, web_card_start_record, (int frames), { Module.labCard.startRecord(frames); });
// Frames recorded so far, or a fault as a negative number.
EM_JS(int, web_card_recorded, (), { return Module.labCard.recorded(); });
EM_JS(void, web_card_take_record, (float* interleaved), { Module.labCard.takeRecord(interleaved >> 2); });
EM_JS(void, web_card_end_record, (), { Module.labCard.endRecord(); });
// clang-format on

SoundCardFault faultOf(int code) {
    return code >= 0 && code <= static_cast<int>(SoundCardFault::TIMED_OUT) ? static_cast<SoundCardFault>(code)
                                                                            : SoundCardFault::NO_DEVICE;
}

// A string from a block that JavaScript allocated; the block is freed.
std::string takeString(char* block) {
    std::string text = block != nullptr ? block : "";
    std::free(block);
    return text;
}

class WebSoundCard final : public platform::SoundCardBackend {
public:
    std::vector<std::string> names() override {
        char* block = web_card_names();
        std::vector<std::string> names;
        for (const char* at = block; at != nullptr && *at != '\0'; at += names.back().size() + 1)
            names.emplace_back(at);
        std::free(block);
        return names;
    }
    SoundCardFault open(const char* name) override {
        const SoundCardFault fault = faultOf(web_card_open(name != nullptr ? name : ""));
        platform::syncEmulatedTime();
        return fault;
    }
    void close() override { web_card_close(); }
    bool isOpen() override { return web_card_is_open() != 0; }
    SoundCardFault fault() override { return faultOf(web_card_fault()); }
    std::string name() override { return takeString(web_card_name()); }
    void generator(double hertz, float level) override { web_card_generator(hertz, level); }
    SoundCardFault record(float* interleaved, int frames, uint64_t timeLimitUs) override;
};

SoundCardFault WebSoundCard::record(float* interleaved, int frames, uint64_t timeLimitUs) {
    if (!isOpen()) return SoundCardFault::NO_DEVICE;
    if (fault() != SoundCardFault::NONE) return fault();
    platform::Backend& clock = platform::backend();
    const uint64_t startUs = clock.nowUs();
    const uint64_t deadlineUs = timeLimitUs > UINT64_MAX - startUs ? UINT64_MAX : startUs + timeLimitUs;
    web_card_start_record(frames);
    SoundCardFault result = SoundCardFault::NONE;
    for (;;) {
        const int recorded = web_card_recorded();
        if (recorded < 0) {
            result = faultOf(-recorded);
            break;
        }
        if (recorded >= frames) {
            web_card_take_record(interleaved);
            break;
        }
        const uint64_t nowUs = clock.nowUs();
        if (nowUs >= deadlineUs) {
            result = SoundCardFault::TIMED_OUT;
            break;
        }
        // The frames come in while the page has its thread: sleep until the missing ones should
        // be in; a key ends the nap early.
        const auto missing = static_cast<uint64_t>(frames - recorded);
        const uint64_t napUs =
            std::clamp<uint64_t>(missing * 1'000'000 / platform::SOUND_CARD_RATE, SHORTEST_NAP_US, LONGEST_NAP_US);
        platform::presentIfDue();
        clock.waitUntilUs(std::min(deadlineUs, nowUs + napUs));
    }
    if (result != SoundCardFault::NONE) web_card_end_record();
    platform::syncEmulatedTime();
    return result;
}

WebSoundCard theCard;

}  // namespace

platform::SoundCardBackend& soundCard() { return theCard; }

}  // namespace web
