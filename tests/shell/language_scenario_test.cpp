// Every screen walked in each language of the catalogue, against the same walk in Russian: no
// Russian letter is drawn, no text leaves the panel it is drawn on, and the program does and
// records exactly what it does in Russian (the results files byte for byte).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "link/operating_mode.h"
#include "platform/cp866.h"
#include "platform/lang.h"
#include "processing/fit_panels.h"
#include "processing/recording.h"
#include "results/results_table.h"
#include "shell/opening_screens.h"
#include "shell/shell_fixture.h"
#include "support/file_contents.h"
#include "support/temporary_directory.h"

namespace {

using namespace bios;

void numberField(const std::string& digits) {
    headless::typeText(digits);
    headless::pushKey(KEY_ENTER);
}

// From Processing: by hand, its help, the cursor moved and left, the form filled in.
void processByHand(const char* frequency, const char* ratio, const char* phase) {
    headless::pushKeys({KEY_ENTER, KEY_UP, KEY_ENTER, KEY_ENTER, KEY_LEFT, KEY_CTRL_RIGHT, KEY_F2, KEY_UP});
    headless::pushScreenshotKey();  // the cursor on the signals
    headless::pushKey(KEY_ENTER);
    for (const char* text : {frequency, ratio, phase}) {
        headless::typeText(text);
        headless::pushKey(KEY_DOWN);
    }
    headless::pushScreenshotKey();  // the form
    headless::pushKey(KEY_ENTER);
}

// The pictures walkEveryScreen takes, in order.
const std::vector<std::string> SHOT_NAMES = {
    "01-main-menu",      "02-circuit-kind",  "03-frequency",      "04-measurement",   "05-cursor",
    "06-form",           "07-cursor-again",  "08-form-again",     "09-wrong-verdict", "10-result-stored",
    "11-automatic-help", "12-fitted-values", "13-chain-question", "14-table",         "15-add-dialog",
    "16-graphs",         "17-phase-cursor",  "18-save-dialog",    "19-exit-dialog"};

// Every screen and dialog of a session in Simulation, with pictures of the main ones.
void walkEveryScreen() {
    shell_test::Script script;
    script.opening();
    headless::pushScreenshotKey();  // the main menu
    headless::pushKeys({KEY_ENTER});
    headless::pushScreenshotKey();  // the circuit kind
    headless::pushKeys({KEY_SPACE, KEY_SPACE, KEY_ENTER});
    headless::pushScreenshotKey();  // the frequency
    headless::pushKeys({KEY_ENTER});
    headless::pushScreenshotKey();  // the measurement
    headless::pushKeys({KEY_ENTER, KEY_DOWN});
    processByHand("150", "3.6", "-20");
    headless::pushScreenshotKey();  // the wrong verdict
    script.keys({KEY_SPACE});
    processByHand("199", "3.6", "-20");
    script.keys({KEY_ENTER});
    headless::pushScreenshotKey();                           // the result stored
    script.keys({KEY_SPACE, KEY_ENTER, KEY_SPACE, KEY_UP});  // Processing again: no data
    shell_test::keepExperiment(15);
    headless::pushKeys({KEY_ENTER, KEY_ENTER});
    headless::pushScreenshotKey();  // the automatic mode's help
    headless::pushKeys({KEY_ENTER});
    headless::pushScreenshotKey();  // the fitted values
    headless::pushKeys({KEY_ENTER});
    headless::pushScreenshotKey();  // the chain question
    script.keys({KEY_END, KEY_SPACE, KEY_UP});
    shell_test::keepExperiment(-10);
    shell_test::processAutomatically();
    script.keys({KEY_HOME, KEY_SPACE, KEY_UP});

    script.keys({KEY_DOWN, KEY_DOWN, KEY_ENTER});  // Analysis: the table
    headless::pushScreenshotKey();
    script.keys({KEY_F1, KEY_SPACE, KEY_INS, KEY_ESC, KEY_DEL, KEY_ESC});
    script.keys({KEY_TAB});  // the graphs and the add dialog
    headless::pushScreenshotKey();
    numberField("1");
    script.keys({KEY_INS});
    numberField("2");
    headless::pushScreenshotKey();
    script.keys({KEY_F1, KEY_SPACE, KEY_RIGHT, KEY_ENTER, KEY_RIGHT});
    headless::pushScreenshotKey();  // the cursor on the phase characteristic
    script.keys({KEY_ESC, KEY_DEL});
    numberField("2");
    script.keys({KEY_F10});  // save under a new name
    headless::pushScreenshotKey();
    headless::typeText("lab.dat");
    script.keys({KEY_ENTER, KEY_ENTER, KEY_SPACE, KEY_SPACE});
    script.keys({KEY_TAB, KEY_DEL});  // the table, delete record 3
    numberField("3");
    script.keys({KEY_F2, KEY_DOWN, KEY_ENTER});  // load lab.dat: back to the menu
    script.keys({KEY_ESC});                      // the exit dialog
    headless::pushScreenshotKey();
}

struct Box {
    int left, top, right, bottom;
    bool holds(const Box& b) const { return b.left >= left && b.right <= right && b.top >= top && b.bottom <= bottom; }
    bool holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// For each text drawn, whether it lies within what it is drawn on: the last bar filled before it
// under its centre, or else the screen.
std::vector<bool> textsInPlace() {
    const auto& texts = headless::textLog();
    const auto& bars = headless::barLog();
    const Box screen{0, 0, ui::screen.width - 1, ui::screen.height - 1};
    std::vector<bool> inPlace;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Box text{texts[i].left, texts[i].top, texts[i].right, texts[i].bottom};
        const int cx = (text.left + text.right) / 2;
        const int cy = (text.top + text.bottom) / 2;
        Box under = screen;
        for (const auto& bar : bars) {
            if (bar.textsBefore > i) break;
            const Box b{bar.left, bar.top, bar.right, bar.bottom};
            if (b.holds(cx, cy)) under = b;
        }
        inPlace.push_back(under.holds(text));
    }
    return inPlace;
}

bool hasRussianLetter(const std::string& cp866Text) {
    for (unsigned char c : cp866Text)
        if ((c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF7)) return true;
    return false;
}

constexpr uint64_t TITLE_KEY_US = 20'000'000;  // Script::opening's key on the title screen

struct Walk {
    std::vector<headless::TextEntry> texts;
    std::vector<bool> inPlace;
    std::vector<unsigned> tones;  // the pitches after the opening, in order (times follow the drawing)
    results::ResultsTable table;
    std::string savedFile;
    std::string autosave;
    std::vector<std::string> shots;
};

class LanguageScenario : public shell_test::ShellTest {
protected:
    void TearDown() override {
        lang::select("ru");
        ShellTest::TearDown();
    }

    Walk walk(std::string_view language) {
        install();
        EXPECT_TRUE(lang::select(language));
        tests::TemporaryDirectory folder{"language_scenario"};
        walkEveryScreen();
        EXPECT_FALSE(shell_test::runScenario().returned);  // the script ends at the exit dialog
        Walk w;
        w.texts = headless::textLog();
        w.inPlace = textsInPlace();
        // The opening screens' melodies end at a key at a set moment, and how far they got depends on
        // how long their texts took to draw; from the title screen's key on, keys drive everything.
        for (const auto& tone : headless::toneLog())
            if (tone.atUs >= TITLE_KEY_US) w.tones.push_back(tone.hertz);
        w.table = results::resultsTable;
        w.savedFile = tests::contentOf("lab.dat");
        w.autosave = tests::contentOf("autosave.dat");
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 4 && name.substr(name.size() - 4) == ".png") w.shots.push_back(name);
        }
        // For a look at a translation's screens: RESONANCE_TEST_SHOTS names a folder to keep them in,
        // in the order taken (a second picture in the same second is named -2, then -3 ...).
        if (const char* keep = std::getenv("RESONANCE_TEST_SHOTS")) {
            const auto order = [](const std::string& name) {
                const std::size_t dash = name.rfind('-');
                const std::string tail = name.substr(dash + 1, name.size() - dash - 5);
                return tail.size() < 3 ? std::stoi(tail) : 1;
            };
            std::vector<std::string> taken = w.shots;
            std::sort(taken.begin(), taken.end(),
                      [&](const std::string& a, const std::string& b) { return order(a) < order(b); });
            const std::filesystem::path to(keep);
            std::filesystem::create_directories(to);
            for (std::size_t i = 0; i < taken.size() && i < SHOT_NAMES.size(); ++i)
                std::filesystem::copy_file(taken[i], to / (std::string(language) + "-" + SHOT_NAMES[i] + ".png"),
                                           std::filesystem::copy_options::overwrite_existing);
        }
        lang::select("ru");
        return w;
    }
};

TEST_F(LanguageScenario, EveryLanguageShowsItsOwnTextsInPlaceAndDoesWhatRussianDoes) {
    ASSERT_GE(lang::languageCount(), 2u);  // Russian and at least one catalogue
    const Walk russian = walk("ru");
    ASSERT_GT(russian.table.resultCount, 2);
    ASSERT_FALSE(russian.savedFile.empty());
    EXPECT_EQ(russian.shots.size(), SHOT_NAMES.size());  // every picture of the walk was taken

    for (std::size_t l = 1; l < lang::languageCount(); ++l) {
        const std::string_view code = lang::languageCode(l);
        SCOPED_TRACE(std::string(code));
        const Walk other = walk(code);

        ASSERT_EQ(other.texts.size(), russian.texts.size());
        for (std::size_t i = 0; i < other.texts.size(); ++i) {
            const headless::TextEntry& t = other.texts[i];
            const std::string utf8 = cp866::toUtf8(t.text);
            EXPECT_FALSE(hasRussianLetter(t.text)) << i << ": " << utf8;
            // Where the Russian fits, the translation fits.
            EXPECT_TRUE(other.inPlace[i] || !russian.inPlace[i])
                << i << ": \"" << utf8 << "\" at " << t.left << "," << t.top << "-" << t.right << "," << t.bottom
                << " (Russian: \"" << cp866::toUtf8(russian.texts[i].text) << "\")";
        }

        EXPECT_EQ(other.tones.size(), russian.tones.size());
        for (std::size_t i = 0; i < std::min(other.tones.size(), russian.tones.size()); ++i)
            if (other.tones[i] != russian.tones[i]) {
                ADD_FAILURE() << "tone " << i << " of " << russian.tones.size() << ": " << other.tones[i] << " "
                              << russian.tones[i];
                break;
            }
        EXPECT_EQ(other.table.resultCount, russian.table.resultCount);
        EXPECT_EQ(other.table.lastChainNumber, russian.table.lastChainNumber);
        EXPECT_EQ(other.table.chainNumber, russian.table.chainNumber);
        EXPECT_EQ(other.table.frequency, russian.table.frequency);
        EXPECT_EQ(other.table.amplitudeRatio, russian.table.amplitudeRatio);
        EXPECT_EQ(other.table.phaseDifference, russian.table.phaseDifference);
        EXPECT_EQ(other.savedFile, russian.savedFile);  // the file's comment lines are its format
        EXPECT_EQ(other.autosave, russian.autosave);
        EXPECT_EQ(other.shots.size(), russian.shots.size());
    }
}

// Screens the walk does not reach, each drawn on its own, in each language against Russian.
struct Screen {
    const char* name;
    std::function<void()> draw;
    bool picture = false;  // the screen stays when it ends (a pop-up puts back what was under it)
};

TEST_F(LanguageScenario, TheScreensBeyondTheWalkToo) {
    const auto recordWith = [](int records, int16_t lastChain, uint16_t key) {
        for (int i = 0; i < records; ++i) results::appendResult(lastChain, 100.0f, 1.0f, 0.0f);
        results::resultsTable.lastChainNumber = lastChain;
        apparatus::operatingMode = apparatus::APPARATUS;
        experiment::signalSet.freshData = 1;
        headless::pushKeys({key, KEY_SPACE});
        processing::recordResult(3.25f, 199.5f, -19.5f);
    };
    const std::vector<Screen> screens = {
        {"university",
         [] {
             headless::pushKeys({KEY_SPACE});
             shell::showUniversity();
         }},
        {"title",
         [] {
             shell_test::keyAt(1.0, KEY_ESC);
             shell::showTitle();
         }},
        {"fit failure",
         [] {
             headless::pushKeys({KEY_SPACE});
             processing::showFitFailure();
         }},
        {"full table", [&] { recordWith(results::MAX_RESULTS, 1, KEY_SPACE); }},
        {"no chain numbers left", [&] { recordWith(2, 999, KEY_END); }},
        {"new chain", [&] { recordWith(2, 3, KEY_END); }},
        {"same chain", [&] { recordWith(2, 3, KEY_HOME); }},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        std::vector<headless::TextEntry> russianTexts;
        std::vector<bool> russianInPlace;
        for (std::size_t l = 0; l < lang::languageCount(); ++l) {
            const std::string_view code = lang::languageCode(l);
            SCOPED_TRACE(std::string(code));
            startScreen();
            ASSERT_TRUE(lang::select(code));
            tests::runUntilScriptEnds(screen.draw);
            const auto& texts = headless::textLog();
            const std::vector<bool> inPlace = textsInPlace();
            if (const char* keep = std::getenv("RESONANCE_TEST_SHOTS"); keep && screen.picture) {
                std::string name = std::string(code) + "-" + screen.name + ".png";
                std::replace(name.begin(), name.end(), ' ', '-');
                headless::writePng((std::filesystem::path(keep) / name).string());
            }
            lang::select("ru");
            if (l == 0) {
                russianTexts = texts;
                russianInPlace = inPlace;
                ASSERT_FALSE(texts.empty());
                continue;
            }
            ASSERT_EQ(texts.size(), russianTexts.size());
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const std::string utf8 = cp866::toUtf8(texts[i].text);
                EXPECT_FALSE(hasRussianLetter(texts[i].text)) << i << ": " << utf8;
                EXPECT_TRUE(inPlace[i] || !russianInPlace[i])
                    << i << ": \"" << utf8 << "\" at " << texts[i].left << "," << texts[i].top << "-" << texts[i].right
                    << "," << texts[i].bottom;
            }
        }
    }
}

}  // namespace
