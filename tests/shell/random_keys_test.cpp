// The whole program under a seeded random mix of keys: every key the program knows, the rest of
// what a PC keyboard gives and codes nobody gives, in Simulation and in Apparatus mode against the
// unit model, whose fault changes at random. Half of the time a screen the walk recognises gets
// what a student would type there (a menu entry, HOME or END, a record or chain number, a file
// name), so that the walk records results up to a full table, deletes, renumbers, saves and
// loads. At every key the program asks for, its state is checked (the records, the full-table
// refusal, autosave.dat against the table); no key may wait unread longer than the program's
// longest wait; a run of ESC ends it with exit code 0. The program runs in a directory of its own
// with results files to find, and nothing outside it may change.
//
// RESONANCE_RANDOM_KEYS=<count> sets the keys of each mode (a long run), RESONANCE_RANDOM_SEED=<n>
// the seed; a failure names both, so that it can be run again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/frequency_selection.h"
#include "experiment/signals.h"
#include "link/operating_mode.h"
#include "link/serial_port.h"
#include "link/unit_peer.h"
#include "platform/cp866.h"
#include "platform/headless/serial_peer.h"
#include "results/autosave.h"
#include "results/results_file.h"
#include "results/results_table.h"
#include "shell_fixture.h"

namespace {

// How often the walk answers a screen it knows as a student would, instead of with a random key.
constexpr uint32_t STEER_PERCENT = 50;

// Keys of each mode in the normal suite: a few seconds of a release build.
constexpr long DEFAULT_KEYS = 30000;
constexpr uint64_t DEFAULT_SEED = 20261228;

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

// Texts that show how deep the walk went, counted for the summary line: a screen counts once for
// each key request after which it was drawn.
struct Landmark {
    const char* label;
    const char* utf8;
};
constexpr std::array<Landmark, 22> LANDMARKS = {{
    {"frequency screens", "Выбоp частоты генеpатоpа"},
    {"measurements", "Результат измеpения"},
    {"units not answering", "Установка не отвечает."},
    {"failed links", "Сбой в pаботе - не устанавливается связь."},
    {"exit dialogs", "ЧТО ДЕЛАТЬ:"},
    {"processing screens", "Обpаботка pезультатов"},
    {"mode menus", "Укажите режим"},
    {"manual entries", "Введите найденные значения параметров:"},
    {"right gradings", "Отлично!!! Вы правильно определили параметры."},
    {"fits shown", "ИТОГОВЫЕ ЗНАЧЕНИЯ ПАРАМЕТРОВ: "},
    {"failed fits", "Обpаботка НЕВОЗМОЖНА!!!"},
    {"recording questions", "Для записи результатов обработки"},
    {"full-table refusals", "Таблица результатов заполнена !!!"},
    {"analysis screens", "Анализ pезультатов"},
    {"delete dialogs", "В режиме УДАЛИТЬ ЭКСПЕРИМЕНТ"},
    {"change dialogs", "В режиме ИЗМЕНИТЬ НОМЕР ЦЕПОЧКИ"},
    {"graphs", "Номеpа цепочек указаны спpава"},
    {"save dialogs", "Укажите имя файла для записи"},
    {"load dialogs", "Укажите имя файла для чтения"},
    {"saves", "Данные записаны на файл!!!"},
    {"failed saves", "Нельзя писать в эту директорию!!!"},
    {"rejected files", "В выбранном файле нет данных!!!"},
}};
constexpr std::size_t LOAD_DIALOG = 18;
static_assert(std::string_view(LANDMARKS[LOAD_DIALOG].label) == "load dialogs");

// Screens that a purposeful gesture answers, told by a text each draws; the last drawn wins.
// clang-format off
enum class Screen : uint8_t {
    OTHER, TITLE, MENU_EXPERIMENT, MENU_PROCESSING, MENU_ANALYSIS, MENU_EXIT, EXIT_DIALOG, CIRCUIT_KIND, FREQUENCY,
    MEASUREMENT, MODE_MENU, AUTOMATIC_HELP, FIT_RESULTS, RECORD_QUESTION, FULL_TABLE, TABLE, GRAPHS, RECORD_NUMBER,
    CHAIN_NUMBER, SHOWN_CHAIN_NUMBER, SAVE_DIALOG, LOAD_DIALOG,
};
// clang-format on
constexpr std::array<std::pair<Screen, const char*>, 21> SCREEN_TEXTS = {{
    {Screen::TITLE, "ИЗУЧЕHИЕ ЯВЛЕНИЯ РЕЗОНАНСА"},
    {Screen::MENU_EXPERIMENT, "Экспеpимент для изучения явления резонанса.   <ESC> - выход"},
    {Screen::MENU_PROCESSING, "Обpаботка данных последнего экспеpимента.    <ESC> - выход"},
    {Screen::MENU_ANALYSIS, "Анализ результатов всех экспеpиментов.    <ESC> - выход"},
    {Screen::MENU_EXIT, "Выход"},
    {Screen::EXIT_DIALOG, "ЧТО ДЕЛАТЬ:"},
    {Screen::CIRCUIT_KIND, "Собеpите электpическую схему,"},
    {Screen::FREQUENCY, "Выбоp частоты генеpатоpа"},
    {Screen::MEASUREMENT, "<ENTER> - запомнить данные,      <ESC> - игноpиpовать данные"},
    {Screen::MODE_MENU, "Укажите режим"},
    {Screen::AUTOMATIC_HELP, "<ENTER> - начинаем обpаботку."},
    {Screen::FIT_RESULTS, "<ENTER> - записать результаты."},
    {Screen::RECORD_QUESTION, "Для записи результатов обработки"},
    {Screen::FULL_TABLE, "Таблица результатов заполнена !!!"},
    {Screen::TABLE, " Режим просмотра данных.         F1 - помощь, ESC - выход."},
    {Screen::GRAPHS, " Режим просмотра графиков.       F1 - помощь, ESC - выход."},
    {Screen::RECORD_NUMBER, "Укажите номер записи:        "},
    {Screen::CHAIN_NUMBER, "Укажите номер цепочки:       "},
    {Screen::SHOWN_CHAIN_NUMBER, "Укажите номер цепочки:        "},
    {Screen::SAVE_DIALOG, "Укажите имя файла для записи"},
    {Screen::LOAD_DIALOG, "Укажите имя файла для чтения"},
}};

// Names typed into the file dialog: the files the test left, new ones, a mask, a directory.
constexpr std::array<const char*, 9> SAVE_NAMES = {"a.dat", "b.dat", "a.dat",    "run.dat",     "x",
                                                   "sub",   "*.*",   "full.dat", "autosave.dat"};
// The nearly full and the full table come up often: a full table's refusal is worth reaching.
constexpr std::array<const char*, 13> LOAD_NAMES = {"a.dat",      "b.dat",    "three.dat", "almost.dat", "almost.dat",
                                                    "almost.dat", "full.dat", "full.dat",  "bad.dat",    "autosave.dat",
                                                    "none.dat",   "*.*",      "sub"};

// What the records did between two key requests, counted for the summary line.
struct TableCounts {
    std::size_t kept = 0;               // experiments kept (experimentCount one up)
    std::size_t recorded = 0;           // one record more, the others as they were
    std::size_t deleted = 0;            // one record less
    std::size_t rechained = 0;          // the same records, one in another chain
    std::size_t replaced = 0;           // a load
    std::size_t filledByRecording = 0;  // records that made the table full
    std::size_t refusalsChecked = 0;    // full-table refusals seen with nothing after them
    std::size_t several = 0;            // more than one of these between two key requests
    int16_t mostRecords = 0;
};

struct Checked {
    uint16_t code;
    uint64_t atUs;
};

// A results table of count records on chains 1..chains, for the files the walk finds.
results::ResultsTable madeTable(int count, int chains) {
    results::ResultsTable table;
    for (int i = 0; i < count; ++i) {
        table.chainNumber[i] = static_cast<int16_t>(1 + i % chains);
        table.frequency[i] = static_cast<float>(100 + 3 * i);
        table.amplitudeRatio[i] = 0.25f + 0.01f * static_cast<float>(i % 50);
        table.phaseDifference[i] = -80.0f + static_cast<float>(i % 160);
    }
    table.resultCount = static_cast<int16_t>(count);
    table.lastChainNumber = static_cast<int16_t>(chains);
    return table;
}

// The lines a save of the table writes.
std::string savedLines(const results::ResultsTable& table) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    results::writeResults(out, table);
    std::fclose(out);
    std::string lines(text, size);
    std::free(text);
    return lines;
}

std::string contentOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a directory listing shows of a file: enough to see that it was written, replaced or removed.
struct FileState {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const std::filesystem::path& path) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) return {};
    return {true, entry.st_ino, entry.st_size,
            static_cast<int64_t>(entry.st_mtim.tv_sec) * 1'000'000'000 + entry.st_mtim.tv_nsec};
}

// Every entry below a directory with its state, for the check that nothing outside the test's
// directory was touched.
std::map<std::string, FileState> listingOf(const std::filesystem::path& directory) {
    std::map<std::string, FileState> listing;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(directory, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        listing[it->path().string()] = stateOf(it->path());
    listing[directory.string()] = stateOf(directory);
    return listing;
}

class RandomKeys : public shell_test::ShellTest {
protected:
    // The walk's directory: outside/ holds lab/, where the program runs; the program may move
    // into lab/sub/. The results files there are what the file dialog finds. Where the test may
    // change its root, lab/ becomes the root, so that ".." in the file dialog leads nowhere;
    // elsewhere F2 and F10 are left out of the keys, as nothing else moves the current directory.
    void SetUp() override {
        ShellTest::SetUp();
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "resonance_random_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        outside_ = pattern;
        directory_ = outside_ / "lab";
        std::filesystem::create_directories(directory_ / "sub");
        ASSERT_EQ(results::saveResultsAtomically((outside_ / "outside.dat").c_str(), madeTable(5, 2)).fault,
                  results::SaveFault::NONE);
        const std::array<std::pair<const char*, results::ResultsTable>, 4> files = {{
            {"full.dat", madeTable(results::MAX_RESULTS, 7)},
            {"almost.dat", madeTable(results::MAX_RESULTS - 1, 3)},
            {"three.dat", madeTable(3, 2)},
            {"sub/inner.dat", madeTable(4, 1)},
        }};
        for (const auto& [name, table] : files)
            ASSERT_EQ(results::saveResultsAtomically((directory_ / name).c_str(), table).fault,
                      results::SaveFault::NONE);
        // Two rows of the five it announces.
        std::ofstream(directory_ / "bad.dat", std::ios::binary) << "5\r\n\t1\t1\t100\t0.5\t-45\r\n";
        std::ofstream(directory_ / "BEGIN.CFG") << "// the unit on the first port\n3F8\n57600\n0\n";
        outsideBefore_ = listingOf(outside_);
        for (auto it = outsideBefore_.begin(); it != outsideBefore_.end();)
            it = it->first.starts_with(directory_.string()) ? outsideBefore_.erase(it) : std::next(it);

        if (::geteuid() == 0) {
            realRoot_ = ::open("/", O_RDONLY | O_DIRECTORY);
            fenced_ = realRoot_ >= 0 && ::chroot(directory_.c_str()) == 0;
            if (!fenced_ && realRoot_ >= 0) ::close(realRoot_);
        }
        root_ = fenced_ ? std::filesystem::path("/") : directory_;
        std::filesystem::current_path(root_);
    }

    void TearDown() override {
        headless::removeSerialPeer();
        apparatus::resetLink();
        apparatus::operatingMode = apparatus::OPERATING_MODE_START;
        results::stopAutosave();
        if (fenced_) {
            // Out of the changed root through the directory kept open for it.
            EXPECT_EQ(::fchdir(realRoot_), 0);
            EXPECT_EQ(::chroot("."), 0);
            ::close(realRoot_);
            fenced_ = false;
        }
        // The failure picture goes next to the other tests' pictures, not into the directory removed here.
        std::filesystem::current_path(previous_);
        std::map<std::string, FileState> after = listingOf(outside_);
        for (auto it = after.begin(); it != after.end();)
            it = it->first.starts_with(directory_.string()) ? after.erase(it) : std::next(it);
        EXPECT_EQ(after, outsideBefore_) << "a file outside the test's directory was touched";
        std::error_code ignored;
        std::filesystem::remove_all(outside_, ignored);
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
        std::printf("%s, seed %llu: %ld keys, %d program runs, the last ended by %d ESC%s\n",
                    apparatus_ ? "Apparatus" : "Simulation", static_cast<unsigned long long>(seed_), count_ - keysLeft_,
                    runs, endKeys_, fenced_ ? "" : "; F2 and F10 left out, as the root cannot be changed");
        std::string reached = "  reached:";
        for (std::size_t i = 0; i < LANDMARKS.size(); ++i)
            reached += std::string(i == 0 ? " " : ", ") + LANDMARKS[i].label + " " + std::to_string(reached_[i]);
        std::printf(
            "%s\n  records: experiments kept %zu, recorded %zu, deleted %zu, chain changed %zu, "
            "tables loaded %zu, several at once %zu, most records %d, tables filled by recording %zu, "
            "refusals checked %zu\n",
            reached.c_str(), counts_.kept, counts_.recorded, counts_.deleted, counts_.rechained, counts_.replaced,
            counts_.several, counts_.mostRecords, counts_.filledByRecording, counts_.refusalsChecked);
        if (seed_ == DEFAULT_SEED && count_ == DEFAULT_KEYS) expectReach();
    }

private:
    // The default run must reach what it is there to check: a change of the walk or of the
    // screens that stops it reaching one would otherwise pass unnoticed.
    void expectReach() const {
        const auto landmark = [this](std::string_view label) {
            for (std::size_t i = 0; i < LANDMARKS.size(); ++i)
                if (label == LANDMARKS[i].label) return reached_[i];
            ADD_FAILURE() << "no landmark " << label;
            return std::size_t{0};
        };
        const struct {
            const char* what;
            std::size_t reached;
            std::size_t least;
        } reach[] = {
            {"recorded", counts_.recorded, 20},
            {"deleted", counts_.deleted, 5},
            {"chain changed", counts_.rechained, 1},
            {"full-table refusals checked", counts_.refusalsChecked, 1},
            {"manual entries", landmark("manual entries"), 1},
            {"recording questions", landmark("recording questions"), 10},
            {"graphs", landmark("graphs"), 10},
        };
        for (const auto& r : reach) EXPECT_GE(r.reached, r.least) << r.what;
        if (!fenced_) return;
        EXPECT_GE(counts_.replaced, 3u) << "tables loaded";
        EXPECT_GE(landmark("saves"), 5u) << "saves";
        EXPECT_GE(landmark("rejected files"), 1u) << "rejected files";
    }

    void startProgram() {
        headless::Options options;
        options.adapter = random_.pick(std::array{bgi::VGA, bgi::VGA, bgi::EGA, bgi::CGA});
        options.keySource = [this] { nextKeys(); };
        options.keyWaitLimitUs = KEY_WAIT_LIMIT_US;
        headless::install(options);
        tests::resetProgramState();
        // The student starts the program again where it was started before, and it keeps its
        // results there.
        std::filesystem::current_path(root_);
        shell::autosaveResults = true;
        lastNowUs_ = 0;
        lastTable_ = results::resultsTable;
        lastExperimentCount_ = experiment::signalSet.experimentCount;
        loadDialogOpen_ = false;
        runStartAutosave_ = stateOf(root_ / results::AUTOSAVE_FILE);
        runStartAutosaveLines_ = contentOf(root_ / results::AUTOSAVE_FILE);
        runStartPrevious_ = stateOf(root_ / results::AUTOSAVE_PREVIOUS_FILE);
        lastAutosave_ = runStartAutosave_;
        previousRunRecords_ = std::move(runRecords_);
        runRecords_.clear();
        autosaveTouched_ = false;
        tableChangedInRun_ = false;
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
        settings.fault = random_.percent(50)
                             ? unit::Fault::none
                             : random_.pick(std::array{unit::Fault::silent, unit::Fault::echo, unit::Fault::wrongAnswer,
                                                       unit::Fault::stall, unit::Fault::garbage});
        settings.faultCount = static_cast<int>(random_.below(4));
        settings.stallAfterBytes = static_cast<int>(random_.below(2 * unit::BLOCK_WORDS));
        settings.seed = static_cast<uint32_t>(random_.next());
        // Now and then the adapter is unplugged.
        peer_.present = !random_.percent(5);
    }

    // No typed name holds a directory, so that whatever the program writes stays in the test's
    // own directory; without a changed root the file dialog is not opened at all.
    bool allowed(uint16_t code) const {
        const char c = static_cast<char>(code & 0xFF);
        if (c == '/' || c == '\\') return false;
        return fenced_ || (code != bios::KEY_F2 && code != bios::KEY_F10);
    }

    uint16_t randomKey() {
        for (;;) {
            const uint16_t code = anyKey();
            if (allowed(code)) return code;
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
        if (screen_ != Screen::OTHER && random_.percent(STEER_PERCENT) && gesture(now + randomPauseUs() / 4)) return;
        const uint32_t gesture = random_.below(100);
        if (gesture < 5) {
            // A held key: the typematic repeats it faster than some screens take it; long enough
            // to take the frequency from one end of its range to the other.
            uint16_t code = random_.percent(40)   ? random_.pick(std::array{bios::KEY_LEFT, bios::KEY_RIGHT})
                            : random_.percent(70) ? random_.pick(PROGRAM_KEYS)
                                                  : randomKey();
            if (!allowed(code)) code = bios::KEY_ENTER;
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

    // Counts what the last key led to, tells the screen now shown, and checks what the records did.
    void observe(std::ostringstream& problem) {
        static const std::vector<std::string> texts = [] {
            std::vector<std::string> t;
            for (const Landmark& l : LANDMARKS) t.push_back(cp866::fromUtf8(l.utf8));
            return t;
        }();
        static const std::vector<std::string> screenTexts = [] {
            std::vector<std::string> t;
            for (const auto& [screen, text] : SCREEN_TEXTS) t.push_back(cp866::fromUtf8(text));
            return t;
        }();
        std::array<bool, LANDMARKS.size()> seen{};
        screen_ = Screen::OTHER;
        for (const headless::TextEntry& e : headless::textLog()) {
            for (std::size_t i = 0; i < texts.size(); ++i)
                if (e.text == texts[i]) seen[i] = true;
            for (std::size_t i = 0; i < screenTexts.size(); ++i)
                if (e.text == screenTexts[i]) screen_ = SCREEN_TEXTS[i].first;
        }
        for (std::size_t i = 0; i < seen.size(); ++i) reached_[i] += seen[i];

        const results::ResultsTable& table = results::resultsTable;
        const results::ResultsTable& before = lastTable_;
        const int16_t n = table.resultCount;
        const auto sameRecord = [&](int i, int j) {
            return table.chainNumber[i] == before.chainNumber[j] && table.frequency[i] == before.frequency[j] &&
                   table.amplitudeRatio[i] == before.amplitudeRatio[j] &&
                   table.phaseDifference[i] == before.phaseDifference[j];
        };
        int differing = 0;
        for (int i = 0; i < std::min(n, before.resultCount); ++i) differing += !sameRecord(i, i);
        const int16_t experiments = experiment::signalSet.experimentCount;
        const int16_t fresh = experiment::signalSet.freshData;
        tableChangedNow_ = n != before.resultCount || differing != 0 || table.lastChainNumber != before.lastChainNumber;
        // A load comes out of the load dialog and sets the experiment count to the records loaded.
        const bool loadDialog = loadDialogOpen_ || seen[LOAD_DIALOG];
        loadDialogOpen_ = screen_ == Screen::LOAD_DIALOG || (loadDialogOpen_ && screen_ == Screen::OTHER);
        const bool loaded = tableChangedNow_ && loadDialog && experiments == n;
        if (loaded) {
            ++counts_.replaced;
        } else if (n == before.resultCount + 1 && differing == 0) {
            ++counts_.recorded;
            if (n == results::MAX_RESULTS) ++counts_.filledByRecording;
            if (fresh != 0) problem << "freshData " << fresh << " after recording; ";
        } else if (n == before.resultCount - 1) {
            ++counts_.deleted;
        } else if (n == before.resultCount && differing == 1) {
            ++counts_.rechained;
        } else if (tableChangedNow_) {
            ++counts_.several;  // keys typed ahead did more than one thing
        }
        // The full table refuses the result: nothing stored, the experiment still to be recorded.
        // Checked while the refusal is the last thing on the screen (keys typed ahead may have
        // gone on to other screens).
        if (screen_ == Screen::FULL_TABLE) {
            ++counts_.refusalsChecked;
            if (n != results::MAX_RESULTS || tableChangedNow_ || fresh != 1)
                problem << "full-table refusal with " << n << " records, the table "
                        << (tableChangedNow_ ? "changed" : "unchanged") << ", freshData " << fresh << "; ";
        }
        counts_.mostRecords = std::max(counts_.mostRecords, n);
        tableChangedInRun_ = tableChangedInRun_ || tableChangedNow_;
        if (experiments == lastExperimentCount_ + 1) ++counts_.kept;
        lastExperimentCount_ = experiments;
        lastTable_ = table;
    }

    // Keys typed one after another, as a student who knows what to do.
    void type(uint64_t& at, uint16_t code) {
        if (keysLeft_ <= 0) return;
        push(at, allowed(code) ? code : bios::KEY_ENTER);
        --keysLeft_;
        at += random_.between(20'000, 120'000);
    }
    void typeText(uint64_t& at, const std::string& text) {
        for (char c : text) type(at, charKey(c));
    }
    // A number into a three-character field: mostly one that exists, now and then one that does not.
    void typeNumber(uint64_t& at, int16_t highest) {
        int value = highest >= 1 && random_.percent(85) ? static_cast<int>(random_.between(1, highest))
                    : random_.percent(50)               ? static_cast<int>(random_.between(0, 999))
                                                        : 0;
        std::string text = random_.percent(3) ? "q" : std::to_string(value);
        text.resize(std::max<std::size_t>(text.size(), 3), ' ');
        typeText(at, text);
        type(at, bios::KEY_ENTER);
    }
    static uint16_t charKey(char c) {
        for (uint16_t code : KEYS.printable)
            if (static_cast<char>(code & 0xFF) == c) return code;
        return bios::KEY_SPACE;
    }

    // What a student who knows the program would type on the screen in front of them; false
    // when nothing was typed.
    bool gesture(uint64_t at) {
        const results::ResultsTable& table = results::resultsTable;
        const bool fresh = experiment::signalSet.freshData == 1;
        const uint64_t start = at;
        switch (screen_) {
            case Screen::MENU_EXPERIMENT:
            case Screen::MENU_PROCESSING:
            case Screen::MENU_ANALYSIS:
            case Screen::MENU_EXIT: {
                const int current = static_cast<int>(screen_) - static_cast<int>(Screen::MENU_EXPERIMENT);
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
            case Screen::MEASUREMENT:
            case Screen::MODE_MENU:
            case Screen::AUTOMATIC_HELP:
            case Screen::FIT_RESULTS: type(at, random_.percent(90) ? bios::KEY_ENTER : bios::KEY_ESC); break;
            case Screen::RECORD_QUESTION:
                type(at, random_.percent(55) ? bios::KEY_HOME : random_.percent(85) ? bios::KEY_END : bios::KEY_ESC);
                break;
            case Screen::TABLE:
                type(at, random_.pick(std::array{bios::KEY_DEL, bios::KEY_DEL, bios::KEY_INS, bios::KEY_INS,
                                                 bios::KEY_TAB, bios::KEY_TAB, bios::KEY_F10, bios::KEY_F2,
                                                 bios::KEY_LEFT, bios::KEY_RIGHT, bios::KEY_ESC}));
                break;
            case Screen::GRAPHS:
                type(at, random_.pick(std::array{bios::KEY_INS, bios::KEY_INS, bios::KEY_DEL, bios::KEY_ENTER,
                                                 bios::KEY_LEFT, bios::KEY_RIGHT, bios::KEY_TAB, bios::KEY_F10,
                                                 bios::KEY_F2, bios::KEY_ESC}));
                break;
            case Screen::RECORD_NUMBER: typeNumber(at, table.resultCount); break;
            case Screen::CHAIN_NUMBER:
            case Screen::SHOWN_CHAIN_NUMBER: typeNumber(at, table.lastChainNumber); break;
            case Screen::SAVE_DIALOG:
            case Screen::LOAD_DIALOG:
                typeText(at, screen_ == Screen::SAVE_DIALOG ? random_.pick(SAVE_NAMES) : random_.pick(LOAD_NAMES));
                type(at, bios::KEY_ENTER);
                type(at, bios::KEY_ENTER);
                break;
            case Screen::FULL_TABLE:
            case Screen::OTHER: break;
        }
        return at != start;
    }

    void checkState() {
        const results::ResultsTable& table = results::resultsTable;
        std::ostringstream problem;
        observe(problem);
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
        checkAutosave(problem);
        if (!problem.str().empty()) fail(problem.str());
    }

    // autosave.dat in the directory the program started in holds the table as a save would
    // write it, or is absent while the table is empty, from the first change of a run on; the
    // file of the run before is then autosave-previous.dat. Read again only when the table or
    // the file changed.
    void checkAutosave(std::ostringstream& problem) {
        const std::filesystem::path file = root_ / results::AUTOSAVE_FILE;
        const FileState state = stateOf(file);
        const bool changed = state != lastAutosave_ || tableChangedNow_;
        lastAutosave_ = state;
        if (!autosaveTouched_ && state != runStartAutosave_) {
            autosaveTouched_ = true;
            const std::filesystem::path previous = root_ / results::AUTOSAVE_PREVIOUS_FILE;
            if (runStartAutosave_.exists ? contentOf(previous) != runStartAutosaveLines_
                                         : stateOf(previous) != runStartPrevious_)
                problem << "the previous run's autosave is not kept in " << results::AUTOSAVE_PREVIOUS_FILE << "; ";
        }
        const results::ResultsTable& table = results::resultsTable;
        runRecords_.merge(recordTexts(table));
        if (changed) checkNothingLost(problem);
        if (!changed || !(autosaveTouched_ || tableChangedInRun_)) return;
        if (table.resultCount == 0) {
            // The autosave removes its file; only a save by hand under that name (F10 after the
            // last record was deleted) writes the empty table.
            if (state.exists && contentOf(file) != savedLines(table))
                problem << "autosave.dat present with an empty table; ";
            return;
        }
        if (!state.exists) {
            problem << "no autosave.dat with " << table.resultCount << " records; ";
            return;
        }
        if (contentOf(file) != savedLines(table)) problem << "autosave.dat differs from the table; ";
        const results::ReadResult read = results::readResultsFile(file.c_str());
        if (read.fault != results::ReadFault::NONE || read.table.resultCount != table.resultCount ||
            !std::equal(table.chainNumber.begin(), table.chainNumber.begin() + table.resultCount,
                        read.table.chainNumber.begin()))
            problem << "autosave.dat does not read back as the table (" << results::faultText(read.fault) << "); ";
    }

    // A record as a results file keeps it: what it says, with the six decimals of the file.
    static std::set<std::string> recordTexts(const results::ResultsTable& table) {
        std::set<std::string> records;
        for (int16_t i = 0; i < table.resultCount; ++i) {
            char text[200];
            std::snprintf(text, sizeof text, "%d %f %f %f", table.chainNumber[i], table.frequency[i],
                          table.amplitudeRatio[i], table.phaseDifference[i]);
            records.insert(text);
        }
        return records;
    }

    // Every record of this run and of the run before is in one of the autosave's files (its
    // file, its history, the previous run's copy), whatever was deleted, changed or loaded.
    void checkNothingLost(std::ostringstream& problem) const {
        std::set<std::string> kept;
        std::error_code error;
        for (std::filesystem::directory_iterator it(root_, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (!name.starts_with("autosave") || !name.ends_with(".dat")) continue;
            const results::ReadResult read = results::readResultsFile(it->path().c_str());
            if (read.fault == results::ReadFault::NONE) kept.merge(recordTexts(read.table));
        }
        for (const auto* records : {&previousRunRecords_, &runRecords_})
            for (const std::string& record : *records)
                if (kept.count(record) == 0) {
                    problem << "record " << record << (records == &runRecords_ ? " of this run" : " of the run before")
                            << " is in no autosave file; ";
                    return;
                }
    }

    void fail(const std::string& what) {
        std::ostringstream text;
        text << (apparatus_ ? "Apparatus" : "Simulation") << " mode, RESONANCE_RANDOM_SEED=" << seed_
             << " RESONANCE_RANDOM_KEYS=" << count_ << ", after " << count_ - keysLeft_ << " keys, in "
             << std::filesystem::current_path().string() << ": " << what << "\nlast keys (code at us):";
        for (const Checked& k : recent_) text << ' ' << hex(k.code) << '@' << k.atUs;
        failure_ = text.str();
    }

    static std::string hex(uint16_t code) {
        char text[8];
        std::snprintf(text, sizeof text, "%04X", code);
        return text;
    }

    std::filesystem::path previous_;
    std::filesystem::path outside_;
    std::filesystem::path directory_;  // lab/, as the test sees it from outside
    std::filesystem::path root_;       // lab/, as the program sees it
    std::map<std::string, FileState> outsideBefore_;
    bool fenced_ = false;
    int realRoot_ = -1;
    unitpeer::UnitPeer peer_;
    Random random_{DEFAULT_SEED};
    Screen screen_ = Screen::OTHER;
    bool apparatus_ = false;
    uint64_t seed_ = DEFAULT_SEED;
    long count_ = 0;
    long keysLeft_ = 0;
    bool ending_ = false;
    int endKeys_ = 0;
    uint64_t lastNowUs_ = 0;
    std::deque<Checked> recent_;
    std::string failure_;
    std::array<std::size_t, LANDMARKS.size()> reached_{};
    TableCounts counts_;
    results::ResultsTable lastTable_{};
    int16_t lastExperimentCount_ = 0;
    bool tableChangedNow_ = false;
    bool loadDialogOpen_ = false;
    bool tableChangedInRun_ = false;
    bool autosaveTouched_ = false;
    FileState runStartAutosave_;
    std::string runStartAutosaveLines_;
    FileState runStartPrevious_;
    FileState lastAutosave_;
    std::set<std::string> runRecords_;          // every record the table held in this program run
    std::set<std::string> previousRunRecords_;  // and in the run before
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
