// The whole program under a seeded random mix of keys, in Simulation and in Apparatus mode
// against the unit model, whose fault changes at random. The walk (random_keys_walker.h) gives
// the keys, and on a screen it recognises (random_keys_screens.h) now and then what a student
// would type, so that it records results up to a full table, grades typed values, deletes,
// renumbers, saves and loads. At every key the program asks for, the invariants
// (random_keys_invariants.h) are checked; no key may wait unread longer than the program's
// longest wait; a run of ESC ends it with exit code 0. The program runs in a directory of its own
// (random_keys_lab.h), and nothing outside it may change.
//
// RESONANCE_RANDOM_KEYS=<count> sets the keys of each mode (a long run), RESONANCE_RANDOM_SEED=<n>
// the seed; a failure names both, so that it can be run again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "backends/headless/serial_peer.h"
#include "experiment/signals.h"
#include "link/operating_mode.h"
#include "link/serial_port.h"
#include "link/unit_peer.h"
#include "platform/cp866.h"
#include "platform/lang.h"
#include "random_keys_invariants.h"
#include "random_keys_lab.h"
#include "random_keys_screens.h"
#include "random_keys_walker.h"
#include "results/autosave.h"
#include "shell_fixture.h"

namespace {

using random_keys::Landmark;

// Keys of each mode in the normal suite: a few seconds of a release build.
constexpr long DEFAULT_KEYS = 30000;
constexpr uint64_t DEFAULT_SEED = 20261228;
// The English interface's run is short: the walk is the same, only the texts differ.
constexpr long ENGLISH_KEYS = 8000;

// The longest the program goes without looking at the keyboard: a note of the title melody at
// its slowest tempo (the tempo stops at the largest 16-bit number of milliseconds), with a second
// for the drawing around it. The handshake's 11 s and the block limit at 57600 baud are shorter.
constexpr uint64_t KEY_WAIT_LIMIT_US = (static_cast<uint64_t>(INT16_MAX) + 1000) * 1000;

long environmentNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value > 0 ? value : fallback;
}

std::string hex(uint16_t code) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", code);
    return text;
}

class RandomKeys : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        lab_.open();
    }

    void TearDown() override {
        headless::removeSerialPeer();
        tests::resetLayers();
        lang::select("ru");
        lab_.close();
        ShellTest::TearDown();
    }

    // Runs the program again and again until the keys are used up and the ESCs have ended it.
    void run(bool apparatusMode, const char* language = "ru", long defaultKeys = DEFAULT_KEYS) {
        apparatus_ = apparatusMode;
        ASSERT_TRUE(lang::select(language));
        translated_ = lang::current() != "ru";
        screens_ = random_keys::ScreenRecogniser(random_keys::russianTexts());
        seed_ = static_cast<uint64_t>(environmentNumber("RESONANCE_RANDOM_SEED", DEFAULT_SEED));
        count_ = environmentNumber("RESONANCE_RANDOM_KEYS", defaultKeys);
        walker_.emplace(seed_, count_, lab_.fenced(), apparatus_ ? &peer_ : nullptr);
        int runs = 0;
        for (;;) {
            ++runs;
            startProgram();
            int exitCode = -1;
            try {
                exitCode = shell::runProgram();
            } catch (const headless::ScriptEnded&) {
                if (failure_.empty())
                    fail("the program did not end after " + std::to_string(random_keys::END_KEYS) + " ESC");
                break;
            } catch (const headless::KeyNotTaken& k) {
                fail("key " + hex(k.code) + " arrived at " + std::to_string(k.arrivedUs) + " us and was not taken by " +
                     std::to_string(headless::nowUs()) + " us");
                break;
            }
            if (exitCode != 0) fail("exit code " + std::to_string(exitCode));
            if (!failure_.empty() || walker_->ending()) break;
            // The random keys ended the program themselves (ESC in the exit dialog, then on the
            // title screen): start it again, as the student would.
        }
        if (!failure_.empty()) ADD_FAILURE() << failure_;
        std::printf("%s, seed %llu: %ld keys, %d program runs, the last ended by %d ESC%s\n",
                    apparatus_ ? "Apparatus" : "Simulation", static_cast<unsigned long long>(seed_),
                    walker_->keysGiven(), runs, walker_->endKeys(),
                    lab_.fenced() ? "" : "; F2 and F10 left out, as the root cannot be changed");
        std::printf("  reached: %s\n  records: %s\n", screens_.summary().c_str(), invariants_.summary().c_str());
        if (seed_ != DEFAULT_SEED || count_ != defaultKeys) return;
        if (translated_) {
            expectTranslatedReach();
        } else {
            expectReach();
        }
    }

private:
    // The default run must reach what it is there to check: a change of the walk or of the
    // screens that stops it reaching one would otherwise pass unnoticed.
    void expectReach() const {
        const random_keys::TableCounts& counts = invariants_.counts();
        const struct {
            const char* what;
            std::size_t reached;
            std::size_t least;
        } reach[] = {
            {"recorded", counts.recorded, 20},
            {"deleted", counts.deleted, 5},
            {"chain changed", counts.rechained, 1},
            {"manual entries", screens_.reached(Landmark::MANUAL_ENTRY), 5},
            {"right gradings", screens_.reached(Landmark::RIGHT_GRADING), 2},
            {"wrong gradings", screens_.reached(Landmark::WRONG_GRADING), 1},
            {"recording questions", screens_.reached(Landmark::RECORD_QUESTION), 10},
            {"graphs", screens_.reached(Landmark::GRAPHS), 10},
        };
        for (const auto& r : reach) EXPECT_GE(r.reached, r.least) << r.what;
        // A full table comes from a loaded file: random keys record far fewer results than it holds.
        if (!lab_.fenced()) return;
        EXPECT_GE(counts.refusalsChecked, 2u) << "full-table refusals checked";
        EXPECT_GE(counts.replaced, 3u) << "tables loaded";
        EXPECT_GE(screens_.reached(Landmark::SAVE), 5u) << "saves";
        EXPECT_GE(screens_.reached(Landmark::REJECTED_FILE), 1u) << "rejected files";
    }

    // A short run in another language: the walk still finds its way through the screens.
    void expectTranslatedReach() const {
        EXPECT_GE(invariants_.counts().recorded, 5u) << "recorded";
        EXPECT_GE(screens_.reached(Landmark::MANUAL_ENTRY), 1u) << "manual entries";
        EXPECT_GE(screens_.reached(Landmark::RECORD_QUESTION), 1u) << "recording questions";
        EXPECT_GE(screens_.reached(Landmark::GRAPHS), 1u) << "graphs";
    }

    // In another language no Russian letter reaches the screen (CP866 0x80..0xAF, 0xE0..0xF1).
    static bool drawsRussian(const std::vector<headless::TextEntry>& log, std::string& text) {
        for (const headless::TextEntry& e : log)
            for (const char c : e.text) {
                const auto b = static_cast<unsigned char>(c);
                if ((b >= 0x80 && b <= 0xAF) || (b >= 0xE0 && b <= 0xF1)) {
                    text = cp866::toUtf8(e.text);
                    return true;
                }
            }
        return false;
    }

    void startProgram() {
        headless::Options options;
        options.adapter = walker_->pickAdapter();
        options.keySource = [this] { nextKeys(); };
        options.keyWaitLimitUs = KEY_WAIT_LIMIT_US;
        headless::install(options);
        tests::resetProgramState();
        // The student starts the program again where it was started before, and it keeps its
        // results there.
        std::filesystem::current_path(lab_.root());
        shell::autosaveResults = true;
        invariants_.startRun(lab_.root());
        if (apparatus_) {
            apparatus::setOperatingMode(apparatus::OperatingMode::APPARATUS);
            headless::installSerialPeer(&peer_);
            // The virtual clock starts again at 0: so does the unit.
            peer_.configure({});
            walker_->changeFault();
        }
    }

    // The program looks for a key and has taken every key before: check it, then give it more.
    void nextKeys() {
        if (!failure_.empty()) return;
        screens_.read(headless::textLog());
        std::string russian;
        if (translated_ && drawsRussian(headless::textLog(), russian)) fail("a Russian text was drawn: " + russian);
        if (!failure_.empty()) return;
        std::ostringstream problem;
        invariants_.check(screens_, problem);
        if (!problem.str().empty()) fail(problem.str());
        if (!failure_.empty()) return;
        // The logs would grow without end over a long run.
        headless::clearLogs();
        headless::clearSerialSent();
        walker_->giveKeys(headless::nowUs(), screens_.screen());
    }

    void fail(const std::string& what) {
        std::ostringstream text;
        text << (apparatus_ ? "Apparatus" : "Simulation") << " mode, RESONANCE_RANDOM_SEED=" << seed_
             << " RESONANCE_RANDOM_KEYS=" << count_ << ", after " << walker_->keysGiven() << " keys, in "
             << std::filesystem::current_path().string() << ": " << what
             << "\nlast keys (code at us):" << walker_->recentKeys();
        failure_ = text.str();
    }

    random_keys::Lab lab_;
    unitpeer::UnitPeer peer_;
    std::optional<random_keys::Walker> walker_;
    random_keys::ScreenRecogniser screens_{random_keys::russianTexts()};
    random_keys::Invariants invariants_;
    bool apparatus_ = false;
    bool translated_ = false;
    uint64_t seed_ = DEFAULT_SEED;
    long count_ = 0;
    std::string failure_;
};

TEST_F(RandomKeys, Simulation) { run(false); }

TEST_F(RandomKeys, ApparatusWithAUnitWhoseFaultChanges) { run(true); }

TEST_F(RandomKeys, SimulationInEnglish) { run(false, "en", ENGLISH_KEYS); }

TEST_F(RandomKeys, ApparatusInEnglish) { run(true, "en", ENGLISH_KEYS); }

// The watch on unread keys itself: a program that never looks at its keys is caught.
TEST_F(RandomKeys, AKeyLeftUnreadIsCaught) {
    headless::Options options;
    options.keyWaitLimitUs = 2'000'000;
    options.keySource = [] { headless::pushKeyAt(headless::nowUs() + 10'000, bios::KEY_ENTER); };
    headless::install(options);
    bool caught = false;
    try {
        bios::bioskey(1);  // asks for the key, then never takes it
        for (int i = 0; i < 100; ++i) bios::delay(100);
    } catch (const headless::KeyNotTaken& k) {
        caught = true;
        EXPECT_EQ(k.code, bios::KEY_ENTER);
        EXPECT_GT(headless::nowUs(), k.arrivedUs + 2'000'000);
        EXPECT_LE(headless::nowUs(), k.arrivedUs + 2'200'000);
    }
    EXPECT_TRUE(caught);
}

// A key queued behind others is watched from when it leads the buffer: a screen that takes one
// key per slow step (the title melody at a slow tempo) is not one that never looks.
TEST_F(RandomKeys, AKeyBehindOthersIsWatchedFromWhenItLeads) {
    headless::Options options;
    options.keyWaitLimitUs = 2'000'000;
    headless::install(options);
    for (uint64_t at : {10'000, 20'000, 30'000}) headless::pushKeyAt(at, bios::KEY_UP);
    bool caught = false;
    try {
        for (int i = 0; i < 3; ++i) {
            bios::delay(1500);
            EXPECT_EQ(bios::bioskey(0), bios::KEY_UP);
        }
        // The third key waited 4.5 s, 1.5 s of them in front. Now nothing is taken.
        headless::pushKeyAt(headless::nowUs() + 10'000, bios::KEY_DOWN);
        headless::pushKeyAt(headless::nowUs() + 20'000, bios::KEY_DOWN);
        for (int i = 0; i < 100; ++i) bios::delay(100);
    } catch (const headless::KeyNotTaken& k) {
        caught = true;
        EXPECT_EQ(k.code, bios::KEY_DOWN);
        EXPECT_GT(headless::nowUs(), k.arrivedUs + 2'000'000);
        EXPECT_LE(headless::nowUs(), k.arrivedUs + 2'200'000);
    }
    EXPECT_TRUE(caught);
    EXPECT_GE(headless::nowUs(), 4'500'000u);
}

}  // namespace
