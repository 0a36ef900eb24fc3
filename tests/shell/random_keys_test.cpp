// The whole program under a seeded random mix of keys: every key the program knows, the rest of
// what a PC keyboard gives and codes nobody gives, in Simulation and in Apparatus mode against the
// unit model, whose fault changes at random. At every key the program asks for, its state is
// checked; no key may wait unread longer than the program's longest wait; a run of ESC ends it
// with exit code 0.
//
// RESONANCE_RANDOM_KEYS=<count> sets the keys of each mode (a long run), RESONANCE_RANDOM_SEED=<n>
// the seed; a failure names both, so that it can be run again.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "experiment/frequency_selection.h"
#include "experiment/signals.h"
#include "link/operating_mode.h"
#include "link/serial_port.h"
#include "link/unit_peer.h"
#include "platform/headless/serial_peer.h"
#include "results/results_table.h"
#include "shell_fixture.h"

namespace {

// Keys of each mode in the normal suite: a few seconds of a release build.
constexpr long DEFAULT_KEYS = 30000;
constexpr uint64_t DEFAULT_SEED = 20261224;

// The longest the program goes without looking at the keyboard: a note of the title melody at
// its slowest tempo (the tempo stops at the largest 16-bit number of milliseconds), with a second
// for the drawing around it. The handshake's 11 s and the block limit at 57600 baud are shorter.
constexpr uint64_t KEY_WAIT_LIMIT_US = (static_cast<uint64_t>(INT16_MAX) + 1000) * 1000;
// ESC after ESC leaves every screen, the exit dialog and the title screen; far fewer are needed.
constexpr int END_KEYS = 100;

long environmentNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value > 0 ? value : fallback;
}

// splitmix64: the same numbers from the same seed on every machine and library.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
    uint32_t between(uint32_t lo, uint32_t hi) { return lo + below(hi - lo + 1); }
    bool percent(uint32_t p) { return below(100) < p; }
    template <typename T>
    const typename T::value_type& pick(const T& items) {
        return items[below(static_cast<uint32_t>(items.size()))];
    }

private:
    uint64_t state_;
};

// The program's key table; ENTER more often than ESC, so that the walk goes deep into the screens.
const std::vector<uint16_t> PROGRAM_KEYS = {
    bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ENTER,
    bios::KEY_ESC,   bios::KEY_ESC,   bios::KEY_TAB,   bios::KEY_BACKSPACE, bios::KEY_SPACE, bios::KEY_UP,
    bios::KEY_DOWN,  bios::KEY_LEFT,  bios::KEY_RIGHT, bios::KEY_HOME,  bios::KEY_END,   bios::KEY_INS,
    bios::KEY_DEL,   bios::KEY_F1,    bios::KEY_F2,    bios::KEY_F10,   bios::KEY_CTRL_LEFT, bios::KEY_CTRL_RIGHT,
    bios::KEY_CTRL_F5,
};

struct KeyRow {
    const char* chars;
    uint8_t firstScan;
};
// Printable ASCII on a US keyboard, shifted and not, with the scan codes of their keys.
constexpr std::array<KeyRow, 8> PRINTABLE_ROWS = {{
    {"1234567890-=", 0x02}, {"!@#$%^&*()_+", 0x02}, {"qwertyuiop[]", 0x10}, {"QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", 0x1E}, {"ASDFGHJKL:\"~", 0x1E}, {"\\zxcvbnm,./", 0x2B}, {"|ZXCVBNM<>?", 0x2B},
}};
constexpr std::array<KeyRow, 3> LETTER_ROWS = {{{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}}};

struct KeyTables {
    std::vector<uint16_t> printable;  // ASCII and the CP866 letters
    std::vector<uint16_t> control;    // Ctrl with a letter or a punctuation key
    std::vector<uint16_t> otherBios;  // function keys in all columns, Alt combinations, the cursor block with Ctrl
};

KeyTables makeKeyTables() {
    KeyTables t;
    for (const KeyRow& row : PRINTABLE_ROWS)
        for (int i = 0; row.chars[i] != '\0'; ++i)
            t.printable.push_back(
                static_cast<uint16_t>((row.firstScan + i) << 8 | static_cast<uint8_t>(row.chars[i])));
    t.printable.push_back(bios::KEY_SPACE);
    // Cyrillic letters of code page 866 on the letter keys of a Russian layout.
    std::vector<uint8_t> letterScans;
    for (const KeyRow& row : LETTER_ROWS)
        for (int i = 0; row.chars[i] != '\0'; ++i) letterScans.push_back(static_cast<uint8_t>(row.firstScan + i));
    std::size_t k = 0;
    for (int c = 0x80; c <= 0xF1; ++c)
        if (c < 0xB0 || c >= 0xE0)
            t.printable.push_back(static_cast<uint16_t>(letterScans[k++ % letterScans.size()] << 8 | c));
    for (const KeyRow& row : LETTER_ROWS)
        for (int i = 0; row.chars[i] != '\0'; ++i) {
            const auto scan = static_cast<uint16_t>(row.firstScan + i);
            t.control.push_back(static_cast<uint16_t>(scan << 8 | (row.chars[i] - 'a' + 1)));
            t.otherBios.push_back(static_cast<uint16_t>(scan << 8));  // Alt
        }
    for (uint16_t code : {0x0300, 0x071E, 0x0C1F, 0x1A1B, 0x1B1D, 0x2B1C, 0x1C0A, 0x0E7F}) t.control.push_back(code);
    for (int n = 0; n < 10; ++n)
        for (int first : {0x3B, 0x54, 0x5E, 0x68}) t.otherBios.push_back(static_cast<uint16_t>((first + n) << 8));
    for (uint16_t code : {0x4900, 0x5100, 0x7700, 0x7500, 0x8400, 0x7600, 0x0F00, 0x7800, 0x8100, 0x8300})
        t.otherBios.push_back(code);
    return t;
}

const KeyTables KEYS = makeKeyTables();

// Texts that show how deep the walk went, counted for the summary line.
constexpr std::array<const char*, 5> LANDMARKS = {"Выбоp частоты генеpатоpа", "Результат измеpения",
                                                   "Установка не отвечает.", "Сбой в pаботе - не устанавливается связь.",
                                                   "ЧТО ДЕЛАТЬ:"};

struct Checked {
    uint16_t code;
    uint64_t atUs;
};

class RandomKeys : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "resonance_random_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
        std::filesystem::current_path(directory_);
        std::ofstream("BEGIN.CFG") << "// the unit on the first port\n3F8\n57600\n0\n";
    }

    void TearDown() override {
        headless::removeSerialPeer();
        apparatus::resetLink();
        apparatus::operatingMode = apparatus::OPERATING_MODE_START;
        // The failure picture goes next to the other tests' pictures, not into the directory removed here.
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
        ShellTest::TearDown();
    }

    // Runs the program again and again until the keys are used up and the ESCs have ended it.
    void run(bool apparatusMode) {
        apparatus_ = apparatusMode;
        seed_ = static_cast<uint64_t>(environmentNumber("RESONANCE_RANDOM_SEED", DEFAULT_SEED));
        keysLeft_ = environmentNumber("RESONANCE_RANDOM_KEYS", DEFAULT_KEYS);
        count_ = keysLeft_;
        random_ = Random(seed_);
        int runs = 0;
        for (;;) {
            ++runs;
            startProgram();
            int exitCode = -1;
            try {
                exitCode = shell::runProgram();
            } catch (const headless::ScriptEnded&) {
                if (failure_.empty()) fail("the program did not end after " + std::to_string(END_KEYS) + " ESC");
                break;
            } catch (const headless::KeyNotTaken& k) {
                fail("key " + hex(k.code) + " arrived at " + std::to_string(k.arrivedUs) + " us and was not taken by " +
                     std::to_string(headless::nowUs()) + " us");
                break;
            }
            if (exitCode != 0) fail("exit code " + std::to_string(exitCode));
            if (!failure_.empty() || ending_) break;
            // The random keys ended the program themselves (ESC in the exit dialog, then on the
            // title screen): start it again, as the student would.
        }
        if (!failure_.empty()) ADD_FAILURE() << failure_;
        std::printf("%s, seed %llu: %ld keys, %d program runs, the last ended by %d ESC; frequency screens %zu, "
                    "measurements %zu, units not answering %zu, failed links %zu, exit dialogs %zu\n",
                    apparatus_ ? "Apparatus" : "Simulation", static_cast<unsigned long long>(seed_),
                    count_ - keysLeft_, runs, endKeys_, reached_[0], reached_[1], reached_[2], reached_[3],
                    reached_[4]);
    }

private:
    void startProgram() {
        headless::Options options;
        options.adapter = random_.pick(std::array{bgi::VGA, bgi::VGA, bgi::EGA, bgi::CGA});
        options.keySource = [this] { nextKeys(); };
        options.keyWaitLimitUs = KEY_WAIT_LIMIT_US;
        headless::install(options);
        tests::resetProgramState();
        lastNowUs_ = 0;
        if (apparatus_) {
            apparatus::operatingMode = apparatus::APPARATUS;
            headless::installSerialPeer(&peer_);
            // The virtual clock starts again at 0: so does the unit.
            peer_.configure({});
            changeFault();
        }
    }

    // The unit keeps its line and its synchronisation; only its behaviour changes.
    void changeFault() {
        unit::Settings& settings = peer_.unit.settings;
        // A sound unit half of the time, so that the walk gets past the link start.
        settings.fault = random_.percent(50) ? unit::Fault::none
                                             : random_.pick(std::array{unit::Fault::silent, unit::Fault::echo,
                                                                       unit::Fault::wrongAnswer, unit::Fault::stall,
                                                                       unit::Fault::garbage});
        settings.faultCount = static_cast<int>(random_.below(4));
        settings.stallAfterBytes = static_cast<int>(random_.below(2 * unit::BLOCK_WORDS));
        settings.seed = static_cast<uint32_t>(random_.next());
        // Now and then the adapter is unplugged.
        peer_.present = !random_.percent(5);
    }

    uint16_t randomKey() {
        for (;;) {
            const uint16_t code = anyKey();
            // No typed name holds a directory, so that whatever the program writes stays in the
            // test's own directory.
            const char c = static_cast<char>(code & 0xFF);
            if (c != '/' && c != '\\') return code;
        }
    }

    uint16_t anyKey() {
        const uint32_t r = random_.below(100);
        if (r < 55) return random_.pick(PROGRAM_KEYS);
        if (r < 75) return random_.pick(KEYS.printable);
        if (r < 85) return random_.pick(KEYS.control);
        if (r < 95) return random_.pick(KEYS.otherBios);
        return static_cast<uint16_t>(random_.next());  // mostly codes no keyboard gives
    }

    // The student's pause before a key: mostly quick, sometimes long enough for the program's
    // timed waits (the greeting's pause, the prompt's flashing, the handshake) to run out.
    uint64_t randomPauseUs() {
        const uint32_t r = random_.below(100);
        if (r < 5) return random_.below(5'000);
        if (r < 55) return random_.between(10'000, 100'000);
        if (r < 85) return random_.between(100'000, 1'000'000);
        if (r < 96) return random_.between(1'000'000, 6'000'000);
        return random_.between(6'000'000, 15'000'000);
    }

    void push(uint64_t atUs, uint16_t code) {
        headless::pushKeyAt(atUs, code);
        recent_.push_back({code, atUs});
        if (recent_.size() > 12) recent_.pop_front();
    }

    // The program looks for a key and has taken every key before: check it, then give it more.
    void nextKeys() {
        if (!failure_.empty()) return;
        checkState();
        if (!failure_.empty()) return;
        for (std::size_t i = 0; i < LANDMARKS.size(); ++i)
            if (!headless::findText(LANDMARKS[i]).empty()) ++reached_[i];
        // The logs would grow without end over a long run.
        headless::clearLogs();
        headless::clearSerialSent();
        const uint64_t now = headless::nowUs();
        if (keysLeft_ <= 0) {
            ending_ = true;
            if (endKeys_++ < END_KEYS) push(now + 150'000, bios::KEY_ESC);
            return;
        }
        if (apparatus_ && random_.percent(5)) changeFault();
        const uint32_t gesture = random_.below(100);
        if (gesture < 5) {
            // A held key: the typematic repeats it faster than some screens take it; long enough
            // to take the frequency from one end of its range to the other.
            const uint16_t code = random_.percent(40) ? random_.pick(std::array{bios::KEY_LEFT, bios::KEY_RIGHT})
                                  : random_.percent(70) ? random_.pick(PROGRAM_KEYS)
                                                        : randomKey();
            const uint32_t repeats = random_.percent(25) ? random_.between(60, 220) : random_.between(3, 20);
            uint64_t at = now + randomPauseUs();
            for (uint32_t i = 0; i < repeats && keysLeft_ > 0; ++i, --keysLeft_, at += 33'000) push(at, code);
        } else if (gesture < 10) {
            // Keys typed ahead in a burst, more than the buffer holds at times.
            const uint32_t burst = random_.between(2, 24);
            uint64_t at = now + randomPauseUs();
            for (uint32_t i = 0; i < burst && keysLeft_ > 0; ++i, --keysLeft_, at += random_.below(40'000))
                push(at, randomKey());
        } else {
            push(now + randomPauseUs(), randomKey());
            --keysLeft_;
        }
    }

    void checkState() {
        const results::ResultsTable& table = results::resultsTable;
        std::ostringstream problem;
        if (table.resultCount < 0 || table.resultCount > results::MAX_RESULTS)
            problem << "results count " << table.resultCount << "; ";
        else
            for (int i = 0; i < table.resultCount; ++i)
                if (table.chainNumber[i] < 1 || table.chainNumber[i] > table.lastChainNumber) {
                    problem << "record " << i + 1 << " in chain " << table.chainNumber[i] << " of "
                            << table.lastChainNumber << "; ";
                    break;
                }
        const int f = experiment::generatorFrequency;
        if (f < experiment::frequencyRange.minimum || f > experiment::frequencyRange.maximum)
            problem << "generator frequency " << f << "; ";
        if (experiment::signalSet.freshData != 0 && experiment::signalSet.freshData != 1)
            problem << "freshData " << experiment::signalSet.freshData << "; ";
        const uint64_t now = headless::nowUs();
        if (now < lastNowUs_) problem << "time went back from " << lastNowUs_ << " to " << now << " us; ";
        lastNowUs_ = now;
        if (!problem.str().empty()) fail(problem.str());
    }

    void fail(const std::string& what) {
        std::ostringstream text;
        text << (apparatus_ ? "Apparatus" : "Simulation") << " mode, RESONANCE_RANDOM_SEED=" << seed_
             << " RESONANCE_RANDOM_KEYS=" << count_ << ", after " << count_ - keysLeft_ << " keys: " << what
             << "\nlast keys (code at us):";
        for (const Checked& k : recent_) text << ' ' << hex(k.code) << '@' << k.atUs;
        failure_ = text.str();
    }

    static std::string hex(uint16_t code) {
        char text[8];
        std::snprintf(text, sizeof text, "%04X", code);
        return text;
    }

    std::filesystem::path previous_;
    std::filesystem::path directory_;
    unitpeer::UnitPeer peer_;
    Random random_{DEFAULT_SEED};
    bool apparatus_ = false;
    uint64_t seed_ = DEFAULT_SEED;
    long count_ = 0;
    long keysLeft_ = 0;
    bool ending_ = false;
    int endKeys_ = 0;
    uint64_t lastNowUs_ = 0;
    std::deque<Checked> recent_;
    std::string failure_;
    std::array<std::size_t, 5> reached_{};
};

TEST_F(RandomKeys, Simulation) { run(false); }

TEST_F(RandomKeys, ApparatusWithAUnitWhoseFaultChanges) { run(true); }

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

}  // namespace
