// Telling the screen and the landmarks from the text log.
#include "random_keys_screens.h"

#include "platform/lang.h"

#include "platform/cp866.h"

namespace random_keys {

namespace {

// clang-format off
constexpr std::array<const char*, LANDMARK_COUNT> LABELS = {
    "frequency screens", "measurements", "units not answering", "failed links", "exit dialogs",
    "processing screens", "mode menus", "manual entries", "right gradings", "wrong gradings", "fits shown",
    "failed fits", "recording questions", "full-table refusals", "analysis screens", "delete dialogs",
    "change dialogs", "graphs", "save dialogs", "load dialogs", "saves", "failed saves", "rejected files",
};
// clang-format on

}  // namespace

// LABELS follows the order of the enumerators, so a new landmark needs its label at the same
// position. COUNT itself has no label.
const char* labelOf(Landmark landmark) { return LABELS[static_cast<std::size_t>(landmark)]; }

// The texts are translated once, here, so the language must be selected first; after a change of
// language a new recogniser is needed, and its counts start at zero.
ScreenRecogniser::ScreenRecogniser(const RecognisedTexts& texts) {
    // The program draws the current language's text of each source text.
    const auto shown = [](const char* utf8) { return std::string(lang::shown(cp866::fromUtf8(utf8).c_str())); };
    for (const ScreenText& t : texts.screens) screenTexts_.emplace_back(t.screen, shown(t.utf8));
    for (const LandmarkText& t : texts.landmarks) landmarkTexts_.emplace_back(t.landmark, shown(t.utf8));
}

// Screen and seen landmarks start afresh at each call, so an empty log gives OTHER; only reached_
// adds up over the calls.
void ScreenRecogniser::read(const std::vector<headless::TextEntry>& log) {
    seen_ = {};
    screen_ = Screen::OTHER;
    for (const headless::TextEntry& e : log) {
        for (const auto& [landmark, text] : landmarkTexts_)
            if (e.text == text) seen_[index(landmark)] = true;
        // Later entries overwrite earlier ones: a title text followed by an exit dialog's text
        // gives EXIT_DIALOG.
        for (const auto& [screen, text] : screenTexts_)
            if (e.text == text) screen_ = screen;
    }
    // Adds 0 or 1 per call, so a text drawn three times between two requests counts once.
    for (std::size_t i = 0; i < LANDMARK_COUNT; ++i) reached_[i] += seen_[i];
}

std::string ScreenRecogniser::summary() const {
    std::string text;
    for (std::size_t i = 0; i < LANDMARK_COUNT; ++i)
        text += std::string(i == 0 ? "" : ", ") + LABELS[i] + " " + std::to_string(reached_[i]);
    return text;
}

}  // namespace random_keys
