// Every screen walked in each language of the catalogues (the program's and a translator's partial
// one), against the same walk in Russian: a translated text stays within what the Russian stays
// within, an untranslated one reads as the Russian in the language's code page, and the program
// does and records exactly what it does in Russian (the results files byte for byte).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "i18n/fixture_catalogues.h"
#include "link/operating_mode.h"
#include "platform/cp866.h"
#include "platform/lang.h"
#include "platform/lang_catalogue.h"
#include "processing/fit_panels.h"
#include "processing/recording.h"
#include "results/results_table.h"
#include "shell/opening_screens.h"
#include "shell/shell_fixture.h"
#include "support/file_contents.h"
#include "experiment/kept_experiment.h"
#include "results/results_builder.h"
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
    // The table, delete record 3: the field offers -1 after the cancelled dialogs, so the 3 typed
    // over it is followed by DEL.
    script.keys({KEY_TAB, KEY_DEL});
    headless::typeText("3");
    headless::pushKeys({KEY_DEL, KEY_ENTER});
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

bool hasRussianLetter(const std::string& utf8) {
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t c = cp866::decodeUtf8(utf8, pos);
        if ((c >= U'А' && c <= U'я') || c == U'Ё' || c == U'ё') return true;
    }
    return false;
}

// The languages other than the source: the program's catalogues, then the tests' own.
std::vector<const lang::catalogue::Language*> otherLanguages() {
    std::vector<const lang::catalogue::Language*> out;
    for (std::size_t l = 1; l < lang::catalogue::LANGUAGE_COUNT; ++l) out.push_back(&lang::catalogue::LANGUAGES[l]);
    for (std::size_t l = 0; l < lang::catalogue::FIXTURE_LANGUAGE_COUNT; ++l)
        out.push_back(&lang::catalogue::FIXTURE_LANGUAGES[l]);
    return out;
}

bool isFixture(const lang::catalogue::Language* language) {
    for (std::size_t l = 0; l < lang::catalogue::FIXTURE_LANGUAGE_COUNT; ++l)
        if (language == &lang::catalogue::FIXTURE_LANGUAGES[l]) return true;
    return false;
}

// A text drawn in another language against the one drawn in Russian at the same step: either the
// same bytes, which must read as the Russian in the language's code page (an untranslated text, a
// number), or a translation, which must stay within what the Russian stays within. Counts both.
struct Comparison {
    int russianShown = 0;  // texts with Russian letters shown untranslated
    int translated = 0;
};
void compareText(const headless::TextEntry& other, const std::string& otherUtf8, bool otherInPlace,
                 const headless::TextEntry& russian, bool russianInPlace, std::size_t i, Comparison& count) {
    const std::string russianUtf8 = cp866::toUtf8(russian.text);
    if (other.text == russian.text) {
        EXPECT_EQ(otherUtf8, russianUtf8) << i << ": an untranslated text does not read as its Russian";
        if (hasRussianLetter(russianUtf8)) ++count.russianShown;
        return;
    }
    ++count.translated;
    EXPECT_TRUE(otherInPlace || !russianInPlace)
        << i << ": \"" << otherUtf8 << "\" at " << other.left << "," << other.top << "-" << other.right << ","
        << other.bottom << " (Russian: \"" << russianUtf8 << "\")";
}

constexpr uint64_t TITLE_KEY_US = 20'000'000;  // Script::opening's key on the title screen

struct Walk {
    std::vector<headless::TextEntry> texts;
    std::vector<std::string> read;  // each text in UTF-8, as the language's code page reads it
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

    Walk walk(const lang::catalogue::Language& language) {
        install();
        lang::catalogue::selectLanguage(language);
        tests::TemporaryDirectory folder{"language_scenario"};
        walkEveryScreen();
        EXPECT_FALSE(shell_test::runScenario().returned);  // the script ends at the exit dialog
        Walk w;
        w.texts = headless::textLog();
        for (const auto& t : w.texts) w.read.push_back(lang::toUtf8(t.text));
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
            // resonance-YYYYMMDD-HHMMSS.png, then -2.png, -3.png … within the same second.
            const auto order = [](const std::string& name) {
                const std::string stem = name.substr(0, name.size() - 4);
                const std::size_t dash = stem.rfind('-');
                const std::string tail = stem.substr(dash + 1);
                return tail.size() < 3 ? std::pair{stem.substr(0, dash), std::stoi(tail)} : std::pair{stem, 1};
            };
            std::vector<std::string> taken = w.shots;
            std::sort(taken.begin(), taken.end(),
                      [&](const std::string& a, const std::string& b) { return order(a) < order(b); });
            const std::filesystem::path to(keep);
            std::filesystem::create_directories(to);
            for (std::size_t i = 0; i < taken.size() && i < SHOT_NAMES.size(); ++i)
                std::filesystem::copy_file(taken[i], to / (std::string(language.code) + "-" + SHOT_NAMES[i] + ".png"),
                                           std::filesystem::copy_options::overwrite_existing);
        }
        lang::select("ru");
        return w;
    }
};

TEST_F(LanguageScenario, EveryLanguageShowsItsOwnTextsInPlaceAndDoesWhatRussianDoes) {
    ASSERT_GE(lang::languageCount(), 2u);  // Russian and at least one catalogue
    const Walk russian = walk(lang::catalogue::LANGUAGES[0]);
    ASSERT_GT(russian.table.resultCount, 2);
    ASSERT_FALSE(russian.savedFile.empty());
    EXPECT_EQ(russian.shots.size(), SHOT_NAMES.size());  // every picture of the walk was taken

    for (const lang::catalogue::Language* language : otherLanguages()) {
        SCOPED_TRACE(language->code);
        const Walk other = walk(*language);

        ASSERT_EQ(other.texts.size(), russian.texts.size());
        Comparison count;
        for (std::size_t i = 0; i < other.texts.size(); ++i)
            compareText(other.texts[i], other.read[i], other.inPlace[i], russian.texts[i], russian.inPlace[i], i,
                        count);
        EXPECT_GT(count.translated, 0);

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
        // The tests' partial catalogue leaves texts to the Russian, and so the walk shows both kinds.
        if (isFixture(language)) {
            EXPECT_GT(count.russianShown, 0);
        }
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
        tests::openChainsUpTo(lastChain);
        apparatus::setOperatingMode(apparatus::OperatingMode::APPARATUS);
        tests::keepExperiment();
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
         },
         true},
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
    std::vector<const lang::catalogue::Language*> languages = otherLanguages();
    languages.insert(languages.begin(), &lang::catalogue::LANGUAGES[0]);
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        std::vector<headless::TextEntry> russianTexts;
        std::vector<bool> russianInPlace;
        for (const lang::catalogue::Language* language : languages) {
            SCOPED_TRACE(language->code);
            startScreen();
            lang::catalogue::selectLanguage(*language);
            tests::runUntilScriptEnds(screen.draw);
            const auto& texts = headless::textLog();
            std::vector<std::string> read;
            for (const auto& t : texts) read.push_back(lang::toUtf8(t.text));
            const std::vector<bool> inPlace = textsInPlace();
            if (const char* keep = std::getenv("RESONANCE_TEST_SHOTS"); keep && screen.picture) {
                std::string name = std::string(language->code) + "-" + screen.name + ".png";
                std::replace(name.begin(), name.end(), ' ', '-');
                headless::writePng((std::filesystem::path(keep) / name).string());
            }
            lang::select("ru");
            if (language == languages.front()) {
                russianTexts = texts;
                russianInPlace = inPlace;
                ASSERT_FALSE(texts.empty());
                continue;
            }
            ASSERT_EQ(texts.size(), russianTexts.size());
            Comparison count;
            for (std::size_t i = 0; i < texts.size(); ++i)
                compareText(texts[i], read[i], inPlace[i], russianTexts[i], russianInPlace[i], i, count);
        }
    }
}

}  // namespace
