// The random-key walk's view of the program: which screen it shows and which landmarks it drew,
// told from the texts drawn since the last key request.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "backends/headless/harness.h"

namespace random_keys {

// Screens that a purposeful gesture answers; OTHER for every screen the walk does not tell.
// clang-format off
enum class Screen : uint8_t {
    OTHER, TITLE, MENU_EXPERIMENT, MENU_PROCESSING, MENU_ANALYSIS, MENU_EXIT, EXIT_DIALOG, CIRCUIT_KIND, FREQUENCY,
    MEASUREMENT, MODE_MENU, MANUAL_HELP, CURSOR, MANUAL_ENTRY, AUTOMATIC_HELP, FIT_RESULTS, RECORD_QUESTION,
    FULL_TABLE, TABLE, GRAPHS, RECORD_NUMBER, CHAIN_NUMBER, SHOWN_CHAIN_NUMBER, SAVE_DIALOG, LOAD_DIALOG,
};
// clang-format on

// Places that show how deep the walk went, counted for the summary line and for the reach of
// the default run.
// clang-format off
enum class Landmark : uint8_t {
    FREQUENCY_SCREEN, MEASUREMENT, UNIT_NOT_ANSWERING, FAILED_LINK, EXIT_DIALOG, PROCESSING_SCREEN, MODE_MENU,
    MANUAL_ENTRY, RIGHT_GRADING, WRONG_GRADING, FIT_SHOWN, FAILED_FIT, RECORD_QUESTION, FULL_TABLE_REFUSAL,
    ANALYSIS_SCREEN, DELETE_DIALOG, CHANGE_DIALOG, GRAPHS, SAVE_DIALOG, LOAD_DIALOG, SAVE, FAILED_SAVE,
    REJECTED_FILE, COUNT,
};
// clang-format on
constexpr std::size_t LANDMARK_COUNT = static_cast<std::size_t>(Landmark::COUNT);

// What the summary line calls a landmark.
const char* labelOf(Landmark landmark);

// The texts of one interface language that tell the screens and the landmarks (UTF-8): a
// screen is told by a text it draws, the last one drawn wins; a landmark is seen when its text
// was drawn.
struct ScreenText {
    Screen screen;
    const char* utf8;
};
struct LandmarkText {
    Landmark landmark;
    const char* utf8;
};
struct RecognisedTexts {
    std::vector<ScreenText> screens;
    std::vector<LandmarkText> landmarks;
};

// The program's Russian interface.
const RecognisedTexts& russianTexts();

class ScreenRecogniser {
public:
    // Tells the screens by the texts as the current language shows them (made at construction).
    explicit ScreenRecogniser(const RecognisedTexts& texts);

    // Reads the texts drawn since the last request (the caller clears the log after each).
    void read(const std::vector<headless::TextEntry>& log);

    Screen screen() const { return screen_; }
    bool seenNow(Landmark landmark) const { return seen_[index(landmark)]; }
    // Key requests after which the landmark had been drawn.
    std::size_t reached(Landmark landmark) const { return reached_[index(landmark)]; }
    // "label count, label count, …" over every landmark.
    std::string summary() const;

private:
    static std::size_t index(Landmark landmark) { return static_cast<std::size_t>(landmark); }

    std::vector<std::pair<Screen, std::string>> screenTexts_;  // CP866
    std::vector<std::pair<Landmark, std::string>> landmarkTexts_;
    Screen screen_ = Screen::OTHER;
    std::array<bool, LANDMARK_COUNT> seen_{};
    std::array<std::size_t, LANDMARK_COUNT> reached_{};
};

}  // namespace random_keys
