// The random-key walk's keys.
#include "random_keys_walker.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "experiment/signals.h"
#include "platform/bios.h"
#include "platform/graphics.h"
#include "backends/headless/harness.h"
#include "processing/sine_fit.h"
#include "ui/menu.h"
#include "results/results_table.h"

namespace random_keys {

namespace {

// How often the walk answers a screen it knows as a student would, instead of with a random key.
constexpr uint32_t STEER_PERCENT = 50;

// The program's key table; ENTER more often than ESC, so that the walk goes deep into the screens.
// clang-format off
const std::vector<uint16_t> PROGRAM_KEYS = {
    bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ENTER,
    bios::KEY_ESC,   bios::KEY_ESC,   bios::KEY_TAB,   bios::KEY_BACKSPACE, bios::KEY_SPACE, bios::KEY_UP,
    bios::KEY_DOWN,  bios::KEY_LEFT,  bios::KEY_RIGHT, bios::KEY_HOME,  bios::KEY_END,   bios::KEY_INS,
    bios::KEY_DEL,   bios::KEY_F1,    bios::KEY_F2,    bios::KEY_F10,   bios::KEY_CTRL_LEFT, bios::KEY_CTRL_RIGHT,
    bios::KEY_CTRL_F5,
};
// clang-format on

struct KeyRow {
    const char* chars;
    uint8_t firstScan;
};
// Printable ASCII on a US keyboard, shifted and not, with the scan codes of their keys.
// clang-format off
constexpr std::array<KeyRow, 8> PRINTABLE_ROWS = {{
    {"1234567890-=", 0x02}, {"!@#$%^&*()_+", 0x02}, {"qwertyuiop[]", 0x10}, {"QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", 0x1E}, {"ASDFGHJKL:\"~", 0x1E}, {"\\zxcvbnm,./", 0x2B}, {"|ZXCVBNM<>?", 0x2B},
}};
// clang-format on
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
            t.printable.push_back(static_cast<uint16_t>((row.firstScan + i) << 8 | static_cast<uint8_t>(row.chars[i])));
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

uint16_t charKey(char c) {
    for (uint16_t code : KEYS.printable)
        if (static_cast<char>(code & 0xFF) == c) return code;
    return bios::KEY_SPACE;
}

// Names typed into the file dialog: the files the test left, new ones, a mask, a directory.
constexpr std::array<const char*, 9> SAVE_NAMES = {"a.dat", "b.dat", "a.dat",    "run.dat",     "x",
                                                   "sub",   "*.*",   "full.dat", "autosave.dat"};
// The nearly full and the full table come up often: a full table's refusal is worth reaching,
// and so is a file refused (the walk may be in a folder without it, such as the history's).
constexpr std::array<const char*, 14> LOAD_NAMES = {"a.dat",        "b.dat",    "three.dat", "almost.dat", "almost.dat",
                                                    "almost.dat",   "full.dat", "full.dat",  "bad.dat",    "bad.dat",
                                                    "autosave.dat", "none.dat", "*.*",       "sub"};

constexpr std::size_t RECENT_KEYS = 12;

// How often the mode menu is answered with the manual path, whose screens are then answered
// every time: the graded entry lies three screens deep.
constexpr uint32_t MANUAL_PERCENT = 40;
// Keys in a row that the manual path gives where it cannot tell the screen; past them (the
// path was left on a screen the walk does not know) the walk goes on at random.
constexpr int MANUAL_PATH_WAITS = 3;
// How often the entry form gets the program's own fit, to be graded right.
constexpr uint32_t RIGHT_PERCENT = 75;

// A value in a field of the entry form: as many significant digits as fit.
std::string fieldText(double value) {
    char text[32];
    for (int digits = 6; digits > 1; --digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::string_view(text).size() <= static_cast<std::size_t>(ui::DEFAULT_FIELD_LENGTH)) break;
    }
    return text;
}

bool onManualPath(Screen screen) {
    return screen == Screen::MANUAL_HELP || screen == Screen::CURSOR || screen == Screen::MANUAL_ENTRY;
}

}  // namespace

Walker::Walker(uint64_t seed, long keys, bool fileDialog, unitpeer::UnitPeer* unit)
    : random_(seed), keys_(keys), keysLeft_(keys), fileDialog_(fileDialog), unit_(unit) {}

int Walker::pickAdapter() { return random_.pick(std::array{bgi::VGA, bgi::VGA, bgi::EGA, bgi::CGA}); }

void Walker::changeFault() {
    if (unit_ == nullptr) return;
    unit::Settings& settings = unit_->unit.settings;
    // A sound unit half of the time, so that the walk gets past the link start.
    settings.fault = random_.percent(50)
                         ? unit::Fault::none
                         : random_.pick(std::array{unit::Fault::silent, unit::Fault::echo, unit::Fault::wrongAnswer,
                                                   unit::Fault::stall, unit::Fault::garbage});
    settings.faultCount = static_cast<int>(random_.below(4));
    settings.stallAfterBytes = static_cast<int>(random_.below(2 * unit::BLOCK_WORDS));
    settings.seed = static_cast<uint32_t>(random_.next());
    // Now and then the adapter is unplugged.
    unit_->present = !random_.percent(5);
}

void Walker::giveKeys(uint64_t now, Screen screen) {
    if (keysLeft_ <= 0) {
        ending_ = true;
        if (endKeys_++ < END_KEYS) push(now + 150'000, bios::KEY_ESC);
        return;
    }
    if (unit_ != nullptr && random_.percent(5)) changeFault();
    // The manual path, once chosen, is followed to the form. In between (the program looks for
    // a key while it draws the next screen) it gets a key that none of the path's screens acts
    // on, so that no random key lands in the form; a few of them in a row end the path.
    manualPath_ =
        manualPath_ && (screen == Screen::OTHER ? manualPathWaits_ < MANUAL_PATH_WAITS : onManualPath(screen));
    if (manualPath_ && screen != Screen::OTHER) manualPathWaits_ = 0;
    if (manualPath_ && screen == Screen::OTHER) {
        ++manualPathWaits_;
        push(now + random_.between(10'000, 100'000), random_.percent(50) ? bios::KEY_LEFT : bios::KEY_RIGHT);
        --keysLeft_;
        return;
    }
    if (screen != Screen::OTHER && (manualPath_ || random_.percent(STEER_PERCENT)) &&
        gesture(now + randomPauseUs() / 4, screen))
        return;
    const uint32_t kind = random_.below(100);
    if (kind < 5) {
        // A held key: the typematic repeats it faster than some screens take it; long enough
        // to take the frequency from one end of its range to the other.
        uint16_t code = random_.percent(40)   ? random_.pick(std::array{bios::KEY_LEFT, bios::KEY_RIGHT})
                        : random_.percent(70) ? random_.pick(PROGRAM_KEYS)
                                              : randomKey();
        if (!allowed(code)) code = bios::KEY_ENTER;
        const uint32_t repeats = random_.percent(25) ? random_.between(60, 220) : random_.between(3, 20);
        uint64_t at = now + randomPauseUs();
        for (uint32_t i = 0; i < repeats && keysLeft_ > 0; ++i, --keysLeft_, at += 33'000) push(at, code);
    } else if (kind < 10) {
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

// What a student who knows the program would type on the screen in front of them; false when
// nothing was typed.
bool Walker::gesture(uint64_t at, Screen screen) {
    const results::ResultsTable& table = results::resultsTable;
    const bool fresh = experiment::signalSet.freshData == 1;
    const uint64_t start = at;
    switch (screen) {
        case Screen::MENU_EXPERIMENT:
        case Screen::MENU_PROCESSING:
        case Screen::MENU_ANALYSIS:
        case Screen::MENU_EXIT: {
            const int current = static_cast<int>(screen) - static_cast<int>(Screen::MENU_EXPERIMENT);
            const uint32_t r = random_.below(100);
            const int target = fresh ? (r < 65   ? 1
                                        : r < 85 ? 0
                                        : r < 97 ? 2
                                                 : 3)
                                     : (r < 60   ? 0
                                        : r < 90 ? 2
                                        : r < 97 ? 1
                                                 : 3);
            for (int i = current; i != target; i = (i + 1) % 4) type(at, bios::KEY_DOWN);
            type(at, bios::KEY_ENTER);
            break;
        }
        case Screen::TITLE: type(at, random_.percent(85) ? bios::KEY_ENTER : bios::KEY_ESC); break;
        case Screen::EXIT_DIALOG:
            type(at, random_.percent(85) ? bios::KEY_ENTER : random_.percent(60) ? bios::KEY_DEL : bios::KEY_ESC);
            break;
        case Screen::CIRCUIT_KIND: type(at, random_.percent(80) ? bios::KEY_ENTER : bios::KEY_SPACE); break;
        case Screen::FREQUENCY:
            for (uint32_t i = random_.below(8); i > 0; --i)
                type(at, random_.percent(50) ? bios::KEY_LEFT : bios::KEY_RIGHT);
            type(at, bios::KEY_ENTER);
            break;
        case Screen::MODE_MENU:
            // It opens on the automatic path; the manual one is above it.
            if (random_.percent(MANUAL_PERCENT)) {
                manualPath_ = true;
                manualPathWaits_ = 0;
                type(at, bios::KEY_UP);
                type(at, bios::KEY_ENTER);
            } else {
                type(at, random_.percent(85) ? bios::KEY_ENTER : bios::KEY_ESC);
            }
            break;
        case Screen::MANUAL_HELP:
        case Screen::CURSOR:
            for (uint32_t i = screen == Screen::CURSOR ? random_.below(4) : 0; i > 0; --i)
                type(at, random_.pick(std::array{bios::KEY_LEFT, bios::KEY_RIGHT, bios::KEY_UP, bios::KEY_DOWN}));
            type(at, random_.percent(95) ? bios::KEY_ENTER : bios::KEY_ESC);
            break;
        case Screen::MANUAL_ENTRY:
            typeEntry(at);
            manualPath_ = false;
            break;
        case Screen::MEASUREMENT:
        case Screen::AUTOMATIC_HELP:
        case Screen::FIT_RESULTS: type(at, random_.percent(90) ? bios::KEY_ENTER : bios::KEY_ESC); break;
        case Screen::RECORD_QUESTION:
            type(at, random_.percent(55) ? bios::KEY_HOME : random_.percent(85) ? bios::KEY_END : bios::KEY_ESC);
            break;
        case Screen::TABLE:
            type(at, random_.pick(std::array{bios::KEY_DEL, bios::KEY_DEL, bios::KEY_INS, bios::KEY_INS, bios::KEY_TAB,
                                             bios::KEY_TAB, bios::KEY_F10, bios::KEY_F2, bios::KEY_LEFT,
                                             bios::KEY_RIGHT, bios::KEY_ESC}));
            break;
        case Screen::GRAPHS:
            type(at,
                 random_.pick(std::array{bios::KEY_INS, bios::KEY_INS, bios::KEY_DEL, bios::KEY_ENTER, bios::KEY_LEFT,
                                         bios::KEY_RIGHT, bios::KEY_TAB, bios::KEY_F10, bios::KEY_F2, bios::KEY_ESC}));
            break;
        case Screen::RECORD_NUMBER: lastRecordTyped_ = typeNumber(at, table.resultCount); break;
        case Screen::CHAIN_NUMBER:
            // Another chain than the record's, so that a change changes something.
            typeNumber(at, table.lastChainNumber,
                       lastRecordTyped_ >= 1 && lastRecordTyped_ <= table.resultCount
                           ? table.chainNumber[lastRecordTyped_ - 1]
                           : 0);
            break;
        case Screen::SHOWN_CHAIN_NUMBER: typeNumber(at, table.lastChainNumber); break;
        case Screen::SAVE_DIALOG:
        case Screen::LOAD_DIALOG:
            typeText(at, screen == Screen::SAVE_DIALOG ? random_.pick(SAVE_NAMES) : random_.pick(LOAD_NAMES));
            type(at, bios::KEY_ENTER);
            type(at, bios::KEY_ENTER);
            break;
        case Screen::FULL_TABLE:
        case Screen::OTHER: break;
    }
    return at != start;
}

// Keys typed one after another, as a student who knows what to do.
void Walker::type(uint64_t& at, uint16_t code) {
    if (keysLeft_ <= 0) return;
    push(at, allowed(code) ? code : bios::KEY_ENTER);
    --keysLeft_;
    at += random_.between(20'000, 120'000);
}

void Walker::typeText(uint64_t& at, const std::string& text) {
    for (char c : text) type(at, charKey(c));
}

// A number into a three-character field: mostly one that exists (other than avoid where there
// is another), now and then one that does not. Returns the number typed, 0 for none.
int Walker::typeNumber(uint64_t& at, int16_t highest, int avoid) {
    int value = highest >= 1 && random_.percent(85) ? static_cast<int>(random_.between(1, highest))
                : random_.percent(50)               ? static_cast<int>(random_.between(0, 999))
                                                    : 0;
    if (value == avoid && highest >= 2 && value <= highest) value = value % highest + 1;
    std::string text = random_.percent(3) ? "q" : std::to_string(value);
    text.resize(std::max<std::size_t>(text.size(), 3), ' ');
    typeText(at, text);
    type(at, bios::KEY_ENTER);
    return text[0] == 'q' ? 0 : value;
}

// The entry form's three fields, each typed over in full (HOME first, for a field already open)
// and left with DOWN, then "Да": mostly
// the program's own fit of the experiment, so that it is graded right, otherwise a frequency or
// a phase difference well off.
void Walker::typeEntry(uint64_t& at) {
    const experiment::SignalSet& s = experiment::signalSet;
    const std::optional<processing::ProcessingResult> fit =
        processing::fitSignalPair(s.time, s.input, s.output, experiment::circuitKind);
    double frequency = fit ? fit->frequency : random_.between(1, 2000);
    const double ratio = fit ? fit->amplitudeRatio : 1.0;
    double phaseDifference = fit ? fit->phaseDifference : 0.0;
    if (!random_.percent(RIGHT_PERCENT)) {
        if (random_.percent(50))
            frequency *= random_.percent(50) ? 1.5 : 0.5;
        else
            phaseDifference += random_.percent(50) ? 60.0 : -60.0;
    }
    for (const double value : {frequency, ratio, phaseDifference}) {
        std::string text = fieldText(value);
        text.resize(ui::DEFAULT_FIELD_LENGTH, ' ');
        type(at, bios::KEY_HOME);
        typeText(at, text);
        type(at, bios::KEY_DOWN);
    }
    type(at, bios::KEY_ENTER);
}

// No typed name holds a directory, so that whatever the program writes stays in the test's own
// directory; without the file dialog F2 and F10 are never given.
bool Walker::allowed(uint16_t code) const {
    const char c = static_cast<char>(code & 0xFF);
    if (c == '/' || c == '\\') return false;
    return fileDialog_ || (code != bios::KEY_F2 && code != bios::KEY_F10);
}

uint16_t Walker::randomKey() {
    for (;;) {
        const uint16_t code = anyKey();
        if (allowed(code)) return code;
    }
}

uint16_t Walker::anyKey() {
    const uint32_t r = random_.below(100);
    if (r < 55) return random_.pick(PROGRAM_KEYS);
    if (r < 75) return random_.pick(KEYS.printable);
    if (r < 85) return random_.pick(KEYS.control);
    if (r < 95) return random_.pick(KEYS.otherBios);
    return static_cast<uint16_t>(random_.next());  // mostly codes no keyboard gives
}

// The student's pause before a key: mostly quick, sometimes long enough for the program's timed
// waits (the greeting's pause, the prompt's flashing, the handshake) to run out.
uint64_t Walker::randomPauseUs() {
    const uint32_t r = random_.below(100);
    if (r < 5) return random_.below(5'000);
    if (r < 55) return random_.between(10'000, 100'000);
    if (r < 85) return random_.between(100'000, 1'000'000);
    if (r < 96) return random_.between(1'000'000, 6'000'000);
    return random_.between(6'000'000, 15'000'000);
}

void Walker::push(uint64_t atUs, uint16_t code) {
    headless::pushKeyAt(atUs, code);
    recent_.push_back({code, atUs});
    if (recent_.size() > RECENT_KEYS) recent_.pop_front();
}

std::string Walker::recentKeys() const {
    std::string text;
    for (const Given& k : recent_) {
        char key[32];
        std::snprintf(key, sizeof key, " %04X@%llu", k.code, static_cast<unsigned long long>(k.atUs));
        text += key;
    }
    return text;
}

}  // namespace random_keys
