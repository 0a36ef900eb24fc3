// A page of its own for the sound card's test: the web backend's card, driven step by step by the
// test (through Module.nextStep) as the program would drive it, each answer in Module.answers.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "backends/web/web_backend.h"
#include "backends/web/web_sound_card.h"
#include "platform/sound_card.h"

namespace {

// clang-format off
// The test's next step as words: "names", "open NAME", "generator HERTZ LEVEL", "record FRAMES
// LIMIT_MS", "close", "end".
EM_ASYNC_JS(char*, probe_next_step, (), {
    const step = await new Promise(resolve => { Module.stepWaiting = resolve; if (Module.onStepWanted) Module.onStepWanted(); });
    const bytes = lengthBytesUTF8(step) + 1;
    const block = _malloc(bytes);
    stringToUTF8(step, block, bytes);
    return block;
});
EM_JS(void, probe_answer, (const char* json), { Module.answers.push(JSON.parse(UTF8ToString(json))); });
EM_JS(void, probe_frames, (const float* data, int count), {
    Module.answers.at(-1).frames = Array.from(HEAPF32.subarray(data >> 2, (data >> 2) + count));
});
// clang-format on

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}

std::string faultAnswer(platform::SoundCardFault fault) {
    return "{\"fault\":" + std::to_string(static_cast<int>(fault)) + "}";
}

}  // namespace

int main() {
    web::install();
    platform::useSoundCardBackend(&web::soundCard());
    for (;;) {
        char* block = probe_next_step();
        const std::string step = block;
        std::free(block);
        const std::string word = step.substr(0, step.find(' '));
        const std::string rest = step.size() > word.size() ? step.substr(word.size() + 1) : "";
        if (word == "names") {
            std::string list;
            for (const std::string& name : platform::soundCardNames()) list += (list.empty() ? "" : ",") + quoted(name);
            probe_answer(("{\"names\":[" + list + "]}").c_str());
        } else if (word == "open") {
            const platform::SoundCardFault fault = platform::soundCardOpen(rest.c_str());
            probe_answer(("{\"fault\":" + std::to_string(static_cast<int>(fault)) +
                          ",\"name\":" + quoted(platform::soundCardName()) + "}")
                             .c_str());
        } else if (word == "generator") {
            double hertz = 0;
            float level = 0;
            std::sscanf(rest.c_str(), "%lf %f", &hertz, &level);
            platform::soundCardGenerator(hertz, level);
            probe_answer(faultAnswer(platform::soundCardFault()).c_str());
        } else if (word == "record") {
            int frames = 0;
            unsigned long limitMs = 0;
            std::sscanf(rest.c_str(), "%d %lu", &frames, &limitMs);
            // A known value everywhere: a failed record must leave it.
            std::vector<float> samples(static_cast<std::size_t>(frames) * 2, 7.0f);
            const platform::SoundCardFault fault = platform::soundCardRecord(samples.data(), frames, limitMs * 1000);
            probe_answer(faultAnswer(fault).c_str());
            probe_frames(samples.data(), static_cast<int>(samples.size()));
        } else if (word == "close") {
            platform::soundCardClose();
            probe_answer(faultAnswer(platform::soundCardFault()).c_str());
        } else {
            probe_answer("{}");
            return 0;
        }
    }
}
