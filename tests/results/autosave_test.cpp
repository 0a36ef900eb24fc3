// Autosave: every change of the results table rewrites the file as a save would write it, the
// previous run's file is kept, a failing disk stops nothing, a kill never leaves half a file, no
// clock and no odd file under its names loses a record, and every copy in a folder has its file.
#include "results/autosave.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "backends/headless/harness.h"
#include "results/results_file.h"
#include "results/results_reset.h"
#include "results/results_table.h"
#include "results_fixture.h"
#include "support/headless_test.h"
#include "support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using results::resultsTable;
using results_test::contentOf;
using results_test::NOBODY;
using results_test::writtenLines;

class Autosave : public ::testing::Test {
protected:
    tests::TemporaryDirectory temporary{"autosave", tests::TemporaryDirectory::Enter::NO};
    const fs::path& dir = temporary.path();
    fs::path file;
    fs::path previous;

    void SetUp() override {
        file = dir / results::AUTOSAVE_FILE;
        previous = dir / results::AUTOSAVE_PREVIOUS_FILE;
        tests::resetLayers();
    }
    void TearDown() override { tests::resetLayers(); }

    // The history files of autosave.dat, in name order.
    std::vector<fs::path> historyFiles() const {
        std::vector<fs::path> found;
        std::error_code error;
        for (fs::directory_iterator it(dir / results::AUTOSAVE_HISTORY_FOLDER, error), end; !error && it != end;
             it.increment(error)) {
            static const std::regex HISTORY("[0-9]{4}-[0-9]{6}\\.dat");
            if (std::regex_match(it->path().filename().string(), HISTORY)) found.push_back(it->path());
        }
        std::sort(found.begin(), found.end());
        return found;
    }
};

TEST_F(Autosave, EveryKindOfChangeRewritesTheFileAsASaveWouldWriteIt) {
    results::startAutosave(dir.c_str());
    const struct {
        const char* what;
        std::function<void()> change;
        // clang-format off
    } changes[] = {
        {"record", [] { results::appendResult(1, 150.0f, 0.5f, -30.0f); }},
        {"record again", [] { results::appendResult(2, 250.5f, 0.25f, 45.0f); }},
        {"change a chain", [] { results::setResultChain(1, 3); }},
        {"delete", [] { results::deleteResult(2); }},
        {"load", [] {
             results::ResultsTable loaded = resultsTable;
             loaded.chainNumber[1] = 7;
             loaded.frequency[1] = 1000.0f;
             loaded.resultCount = 2;
             loaded.lastChainNumber = 7;
             results::replaceTable(loaded);
         }},
    };
    // clang-format on
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(contentOf(file), writtenLines(resultsTable));
    }
    EXPECT_EQ(resultsTable.resultCount, 2);
    EXPECT_FALSE(fs::exists(previous));
}

TEST_F(Autosave, IsOffUntilSwitchedOn) {
    results::appendResult(1, 150.0f, 0.5f, -30.0f);
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(Autosave, TheFirstChangeOfARunKeepsThePreviousRunsFile) {
    std::ofstream(file) << "last run";
    std::ofstream(previous) << "the run before";
    results::startAutosave(dir.c_str());
    EXPECT_EQ(contentOf(file), "last run");  // nothing moves before a change

    results::appendResult(1, 150.0f, 0.5f, -30.0f);
    EXPECT_EQ(contentOf(previous), "last run");
    results::appendResult(1, 160.0f, 0.5f, -30.0f);
    EXPECT_EQ(contentOf(previous), "last run");
    EXPECT_EQ(contentOf(file), writtenLines(resultsTable));

    // The next run keeps this one's.
    const std::string thisRun = contentOf(file);
    results::stopAutosave();
    results::startAutosave(dir.c_str());
    results::deleteResult(1);
    EXPECT_EQ(contentOf(previous), thisRun);
}

// The file dialog may move the current directory: the autosave stays where the run started, and
// an autosave file of another directory is never written over.
TEST_F(Autosave, StaysInTheDirectoryOfTheStartWhenTheCurrentDirectoryMoves) {
    const fs::path before = fs::current_path();
    fs::create_directory(dir / "sub");
    std::ofstream(dir / "sub" / results::AUTOSAVE_FILE) << "another lab's run";
    fs::current_path(dir);
    results::startAutosave();
    fs::current_path(dir / "sub");
    results::appendResult(1, 150.0f, 0.5f, -30.0f);
    results::appendResult(1, 160.0f, 0.5f, -30.0f);
    fs::current_path(before);
    EXPECT_EQ(contentOf(file), writtenLines(resultsTable));
    EXPECT_EQ(contentOf(dir / "sub" / results::AUTOSAVE_FILE), "another lab's run");
    EXPECT_FALSE(fs::exists(dir / "sub" / results::AUTOSAVE_PREVIOUS_FILE));
}

// A file without records would be refused by the reader: the last delete removes the file, and
// loading it can never bring deleted results back.
TEST_F(Autosave, AnEmptiedTableLeavesNoFile) {
    results::startAutosave(dir.c_str());
    results::appendResult(1, 150.0f, 0.5f, -30.0f);
    results::deleteResult(1);
    EXPECT_FALSE(fs::exists(file));
    results::appendResult(1, 170.0f, 0.5f, -30.0f);
    EXPECT_EQ(contentOf(file), writtenLines(resultsTable));
}

// In a directory where no file can be created, each change still changes the table and prints
// one line; no file appears. Run as the unprivileged user (root may write anywhere).
TEST_F(Autosave, AnUnwritableDirectoryPrintsOneLineAndTheTableGoesOn) {
    const fs::path printedFile = fs::temp_directory_path() / ("autosave-stderr-" + std::to_string(::getpid()));
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir.c_str(), NOBODY, NOBODY), 0);
    }
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    const pid_t child = ::fork();
    if (child == 0) {
        if (std::freopen(printedFile.c_str(), "w", stderr) == nullptr) ::_exit(97);
        if (::geteuid() == 0 && (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)) ::_exit(99);
        results::startAutosave(dir.c_str());
        const bool stored =
            results::appendResult(1, 150.0f, 0.5f, -30.0f) && results::appendResult(1, 160.0f, 0.5f, -30.0f);
        std::fflush(stderr);
        ::_exit(stored && resultsTable.resultCount == 2 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string printed = contentOf(printedFile);
    fs::remove(printedFile);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2) << printed;
    EXPECT_NE(printed.find("autosave.dat"), std::string::npos) << printed;
    EXPECT_TRUE(fs::is_empty(dir));
}

// A child changes the table in a loop, telling each change down a pipe; it is killed after a
// random number of them, in the middle of whatever it does then. The file it leaves is always a
// whole one: it reads, and its records are one table (consecutive frequencies), not two mixed.
TEST_F(Autosave, AKillBetweenTwoChangesLeavesAWholeFile) {
    std::random_device seedSource;
    const unsigned seed = seedSource();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> changesBeforeKill(1, 120);

    for (int round = 0; round < 8; ++round) {
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            results::startAutosave(dir.c_str());
            for (int i = 0;; ++i) {
                // Full: the oldest record goes, so the frequencies stay consecutive.
                if (resultsTable.resultCount == results::MAX_RESULTS) results::deleteResult(1);
                results::appendResult(1, static_cast<float>(i + round * 100000), 0.5f, -30.0f);
                if (::write(pipeEnds[1], "x", 1) != 1) ::_exit(1);
            }
        }
        ::close(pipeEnds[1]);
        const int changes = changesBeforeKill(random);
        char c = 0;
        for (int n = 0; n < changes; ++n) ASSERT_EQ(::read(pipeEnds[0], &c, 1), 1);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(pipeEnds[0]);

        SCOPED_TRACE("round " + std::to_string(round) + " after " + std::to_string(changes));
        const results::ReadResult read = results::readResultsFile(file.c_str());
        ASSERT_EQ(read.fault, results::ReadFault::NONE) << "line " << read.line;
        for (int16_t i = 1; i < read.table.resultCount; ++i)
            ASSERT_EQ(read.table.frequency[i], read.table.frequency[i - 1] + 1.0f) << "record " << i;
    }
}

// A record as the student sees it in a file: chain, frequency, ratio, phase.
using Record = std::tuple<int, float, float, float>;

std::set<Record> recordsOf(const results::ResultsTable& table) {
    std::set<Record> records;
    for (int16_t i = 0; i < table.resultCount; ++i)
        records.insert({table.chainNumber[i], table.frequency[i], table.amplitudeRatio[i], table.phaseDifference[i]});
    return records;
}

// Every record of every regular results file (*.dat) that the load dialog reaches in the folder
// and its folders, links never followed.
std::set<Record> recordsInFiles(const fs::path& dir) {
    std::set<Record> records;
    std::error_code error;
    for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
        std::error_code statError;
        if (it->path().extension() != ".dat" || !fs::is_regular_file(it->symlink_status(statError))) continue;
        const results::ReadResult read = results::readResultsFile(it->path().c_str());
        if (read.fault == results::ReadFault::NONE) records.merge(recordsOf(read.table));
    }
    return records;
}

// Every way the table changes, one after the other, in a run that follows an earlier one: after
// each, every record that existed in either run is in some file of the folder.
TEST_F(Autosave, NoChangeLosesARecordOfThisRunOrThePreviousOne) {
    results::ResultsTable earlier{};
    earlier.chainNumber = {1, 1};
    earlier.frequency = {100.0f, 110.0f};
    earlier.amplitudeRatio = {0.5f, 0.6f};
    earlier.resultCount = 2;
    ASSERT_EQ(results::saveResultsAtomically(file.c_str(), earlier).fault, results::SaveFault::NONE);
    results::ResultsTable loaded{};
    loaded.chainNumber = {4};
    loaded.frequency = {400.0f};
    loaded.resultCount = 1;
    loaded.lastChainNumber = 4;

    results::startAutosave(dir.c_str());
    std::set<Record> existed = recordsOf(earlier);
    const struct {
        const char* what;
        std::function<void()> change;
        // clang-format off
    } changes[] = {
        {"first record of the run", [] { results::appendResult(1, 150.0f, 0.5f, -30.0f); }},
        {"record", [] { results::appendResult(2, 250.0f, 0.25f, 45.0f); }},
        {"change a chain", [] { results::setResultChain(1, 2); }},
        {"record after the change", [] { results::appendResult(2, 260.0f, 0.25f, 45.0f); }},
        {"delete", [] { results::deleteResult(2); }},
        {"delete again", [] { results::deleteResult(1); }},
        {"load", [&loaded] { results::replaceTable(loaded); }},
        {"record after the load", [] { results::appendResult(4, 410.0f, 0.5f, 10.0f); }},
        {"delete the last", [] { results::deleteResult(2); }},
        {"delete everything", [] { results::deleteResult(1); }},
    };
    // clang-format on
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        existed.merge(recordsOf(resultsTable));
        const std::set<Record> inFiles = recordsInFiles(dir);
        for (const Record& r : existed) EXPECT_TRUE(inFiles.count(r)) << "frequency " << std::get<1>(r);
        if (resultsTable.resultCount > 0) {
            EXPECT_EQ(contentOf(file), writtenLines(resultsTable));
        }
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(recordsOf(results::readResultsFile(previous.c_str()).table), recordsOf(earlier));
    // Copies are made only where a change drops what no file keeps: the previous run, the chain
    // change, the second delete (the first dropped a record the copy before holds), and the
    // delete after the load; the load itself and the last delete dropped only kept records.
    EXPECT_EQ(historyFiles().size(), 4u);
}

// A run whose wall clock is so many days off (a lab PC whose clock is wrong) that makes so many
// history files, each holding a record of its own.
void runWithClock(const fs::path& dir, int days, float from, int snapshots) {
    headless::setWallClockOffsetS(days * 86'400);
    results::startAutosave(dir.c_str());
    for (int i = 0; i < snapshots; ++i) {
        results::appendResult(1, from + static_cast<float>(i), 0.5f, 0.0f);
        results::deleteResult(1);
    }
    results::stopAutosave();
    headless::setWallClockOffsetS(0);
}

// Which runs made the history files is what the runs record, not what their clocks said: a run
// a day ahead, then one a day behind, then one on time. Each keeps the files of its own and of
// the run before; beyond the limit the first run's oldest go.
TEST_F(Autosave, TheHistoryKeepsTheLastTwoRunsWhateverTheClockSays) {
    constexpr int FIRST = results::AUTOSAVE_HISTORY_LIMIT + 5;
    runWithClock(dir, +1, 100.0f, FIRST);
    runWithClock(dir, -1, 500.0f, 1);
    // Named a day before every file of the first run, the delete's file is still kept, and so
    // are all of the run before.
    std::set<Record> inFiles = recordsInFiles(dir);
    EXPECT_EQ(inFiles.count({1, 500.0f, 0.5f, 0.0f}), 1u);
    EXPECT_EQ(historyFiles().size(), static_cast<std::size_t>(FIRST + 1));
    for (int i = 0; i < FIRST; ++i) EXPECT_EQ(inFiles.count({1, 100.0f + static_cast<float>(i), 0.5f, 0.0f}), 1u) << i;

    runWithClock(dir, 0, 600.0f, 1);
    EXPECT_EQ(historyFiles().size(), static_cast<std::size_t>(results::AUTOSAVE_HISTORY_LIMIT));
    inFiles = recordsInFiles(dir);
    EXPECT_EQ(inFiles.count({1, 500.0f, 0.5f, 0.0f}), 1u);
    EXPECT_EQ(inFiles.count({1, 600.0f, 0.5f, 0.0f}), 1u);
    // The first run's newest stay, in the order it made them, though their names are the latest.
    const int firstKept = FIRST - (results::AUTOSAVE_HISTORY_LIMIT - 2);
    for (int i = 0; i < FIRST; ++i)
        EXPECT_EQ(inFiles.count({1, 100.0f + static_cast<float>(i), 0.5f, 0.0f}), i >= firstKept ? 1u : 0u) << i;
}

// History files of the older naming beside autosave.dat move into the history folder, keep
// what they hold, and can be told apart by the file dialog's cells (11 characters and "~").
TEST_F(Autosave, HistoryFilesOfTheOlderNamingMoveIntoTheHistoryFolder) {
    const struct {
        const char* name;
        float frequency;
    } older[] = {{"autosave-20260104-153012.dat", 100.0f},
                 {"autosave-20260104-153012-2.dat", 110.0f},
                 {"autosave-20260105-090000.dat", 120.0f}};
    for (const auto& file : older) {
        results::ResultsTable table{};
        table.chainNumber[0] = 1;
        table.frequency[0] = file.frequency;
        table.resultCount = 1;
        ASSERT_EQ(results::saveResultsAtomically((dir / file.name).c_str(), table).fault, results::SaveFault::NONE);
    }
    std::ofstream(dir / "autosave-2-20260104-153012.dat") << "another copy's";
    results::startAutosave(dir.c_str());
    for (const auto& file : older) EXPECT_FALSE(fs::exists(dir / file.name)) << file.name;
    EXPECT_TRUE(fs::exists(dir / "autosave-2-20260104-153012.dat"));  // not this copy's
    std::vector<std::string> names;
    for (const fs::path& path : historyFiles()) names.push_back(path.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"0104-153012.dat", "0104-153013.dat", "0105-090000.dat"}));
    std::set<std::string> shown;
    for (const std::string& name : names) shown.insert(name.substr(0, 11));
    EXPECT_EQ(shown.size(), names.size());
    std::set<Record> inFiles = recordsInFiles(dir);
    for (const auto& file : older) EXPECT_EQ(inFiles.count({1, file.frequency, 0.0f, 0.0f}), 1u) << file.name;
}

// Two programs started in one folder: the second finds the lock taken and writes a file of its
// own; neither writes over the other's results.
TEST_F(Autosave, TwoCopiesInOneFolderKeepAllTheirResults) {
    int toChild[2];
    int toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        char c = 0;
        results::startAutosave(dir.c_str());
        bool ok = results::autosaveSlot() == 1;
        for (int i = 0; i < 3; ++i) ok = results::appendResult(1, 100.0f + static_cast<float>(i), 0.5f, 0.0f) && ok;
        ok = ::write(toParent[1], "x", 1) == 1 && ok;
        ok = ::read(toChild[0], &c, 1) == 1 && ok;
        ok = results::appendResult(1, 103.0f, 0.5f, 0.0f) && ok;
        ::_exit(ok ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    results::startAutosave(dir.c_str());
    EXPECT_EQ(results::autosaveSlot(), 2);
    EXPECT_EQ(results::autosaveName(), "autosave-2.dat");
    results::appendResult(7, 700.0f, 0.5f, 0.0f);
    ASSERT_EQ(::write(toChild[1], "x", 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const results::ReadResult first = results::readResultsFile(file.c_str());
    const results::ReadResult second = results::readResultsFile((dir / "autosave-2.dat").c_str());
    EXPECT_EQ(first.table.resultCount, 4);
    EXPECT_EQ(second.table.resultCount, 1);
    EXPECT_EQ(second.table.chainNumber[0], 7);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);
}

// What killed saves left: temporary files of programs that have ended go at the next start;
// those of a running program, and hidden files that are no temporary of ours, stay.
TEST_F(Autosave, TemporariesOfEndedProgramsAreRemovedAtStart) {
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    auto temporaryOf = [](long pid) {
        std::array<char, 64> name{};
        std::snprintf(name.data(), name.size(), "%s%07ld-AbC123", results::TEMPORARY_PREFIX, pid);
        return std::string(name.data());
    };
    const std::string stale = temporaryOf(ended);
    const std::string live = temporaryOf(::getpid());
    for (const std::string& name : {stale, live, std::string(".autosave.dat.Xy12Zw"), std::string(".notes.dat.Xy12Zw")})
        std::ofstream(dir / name) << "partial";
    results::startAutosave(dir.c_str());
    EXPECT_FALSE(fs::exists(dir / stale));
    EXPECT_FALSE(fs::exists(dir / ".autosave.dat.Xy12Zw"));
    EXPECT_TRUE(fs::exists(dir / live));
    EXPECT_TRUE(fs::exists(dir / ".notes.dat.Xy12Zw"));
}

std::vector<results::AutosaveState> toldStates;

// A failure is told once, however often it repeats, and so is the recovery: here the folder
// deleted (moved away) and brought back.
TEST_F(Autosave, AFailureAndTheRecoveryAreEachToldOnce) {
    toldStates.clear();
    results::setAutosaveListener([](results::AutosaveState state) { toldStates.push_back(state); });
    results::startAutosave(dir.c_str());
    results::appendResult(1, 150.0f, 0.5f, -30.0f);
    const fs::path away = dir.string() + "-away";
    fs::rename(dir, away);
    testing::internal::CaptureStderr();
    results::appendResult(1, 160.0f, 0.5f, -30.0f);
    results::appendResult(1, 170.0f, 0.5f, -30.0f);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(results::autosaveState(), results::AutosaveState::FOLDER_GONE);
    EXPECT_NE(printed.find((dir / results::AUTOSAVE_FILE).string()), std::string::npos) << printed;
    fs::rename(away, dir);
    results::appendResult(1, 180.0f, 0.5f, -30.0f);
    results::setAutosaveListener(nullptr);
    EXPECT_EQ(toldStates, (std::vector{results::AutosaveState::FOLDER_GONE, results::AutosaveState::WORKING}));
    EXPECT_EQ(contentOf(file), writtenLines(resultsTable));
}

// A save by hand must not replace what the autosave keeps: its files of any copy and the history
// files, in its own folder only; another name in a history folder is the student's.
TEST_F(Autosave, ItsFilesAreKnownWhereverTheyAre) {
    results::startAutosave(dir.c_str());
    fs::create_directories(dir / "sub");
    const struct {
        fs::path path;
        bool autosaves;
    } cases[] = {
        {dir / "autosave.dat", true},
        {dir / "autosave-12.dat", true},
        {dir / "autosave-previous.dat", true},
        {dir / "history.dat" / "0104-153012.dat", true},
        {dir / "history-3.dat" / "0105-090000.dat", true},
        {dir / "history.dat" / "notes.dat", false},
        {dir / "mine.dat", false},
        {dir / "history.dat", false},
        {dir / "sub" / "autosave.dat", false},
        {dir / "sub" / "history.dat" / "0104-153012.dat", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        fs::create_directories(c.path.parent_path());
        EXPECT_EQ(results::isAutosaveFile(c.path.c_str()), c.autosaves);
    }
}

// What the autosave may find under its names, and when it appears there.
enum class Kind { REGULAR, LINK, FOLDER, PIPE };
enum class When { START, RECORD, DELETE };

const char* nameOf(Kind kind) {
    switch (kind) {
        case Kind::REGULAR: return "regular file";
        case Kind::LINK: return "symbolic link";
        case Kind::FOLDER: return "folder";
        case Kind::PIPE: return "FIFO";
    }
    return "?";
}

// A folder's entries with their bytes and times, links and pipes by kind: whatever changes shows.
std::map<std::string, std::string> stateOf(const fs::path& folder) {
    std::map<std::string, std::string> state;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        std::string& what = state[entry.path().lexically_relative(folder).string()];
        // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) on sums of strings here.
        what = std::to_string(status.st_mode);
        what += ' ';
        what += std::to_string(status.st_mtim.tv_sec);
        what += '.';
        what += std::to_string(status.st_mtim.tv_nsec);
        if (S_ISREG(status.st_mode)) {
            what += ' ';
            what += contentOf(entry.path());
        }
    }
    return state;
}

// Puts the kind under the name (a regular file is left as the previous run made it, if any).
void plant(Kind kind, const fs::path& path, const fs::path& outside) {
    if (kind == Kind::REGULAR) return;
    std::error_code ignored;
    fs::remove_all(path, ignored);
    switch (kind) {
        case Kind::LINK: fs::create_symlink(outside / "thesis.txt", path); break;
        case Kind::FOLDER:
            fs::create_directory(path);
            std::ofstream(path / "inside.txt") << "a student's notes";
            break;
        case Kind::PIPE: ::mkfifo(path.c_str(), 0644); break;
        case Kind::REGULAR: break;
    }
}

// The autosave file, its previous-run copy and the run marker each found as a regular file, a
// symbolic link (to a student's file outside the folder), a folder or a FIFO, when the run
// starts, before a record or before a delete. Nothing blocks (a run that waits is killed by its
// alarm), nothing outside the folder changes, every record of this run and the one before stays
// in some regular file, and the names end as regular files, what was planted still there.
TEST_F(Autosave, OddFilesUnderItsNamesNeitherBlockNorLeakNorLoseARecord) {
    struct Case {
        const char* name;
        Kind kind;
        When when;
    };
    std::vector<Case> cases;
    for (const char* name : {results::AUTOSAVE_FILE, ".autosave.run"})
        for (Kind kind : {Kind::REGULAR, Kind::LINK, Kind::FOLDER, Kind::PIPE})
            for (When when : {When::START, When::RECORD, When::DELETE}) cases.push_back({name, kind, when});
    for (Kind kind : {Kind::LINK, Kind::FOLDER, Kind::PIPE})
        cases.push_back({results::AUTOSAVE_PREVIOUS_FILE, kind, When::START});

    const float recorded[] = {100.0f, 110.0f, 120.0f, 130.0f, 140.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " a " + nameOf(c.kind) + " at " +
                     (c.when == When::START    ? "start"
                      : c.when == When::RECORD ? "a record"
                                               : "a delete"));
        tests::TemporaryDirectory place{"autosave_kinds", tests::TemporaryDirectory::Enter::NO};
        const fs::path lab = place.path() / "lab";
        const fs::path outside = place.path() / "outside";
        fs::create_directories(lab);
        fs::create_directories(outside);
        std::ofstream(outside / "thesis.txt") << "a thesis";
        // The run before: three records, the last deleted, so that a history file and the
        // marker exist.
        results::startAutosave(lab.c_str());
        for (int i = 0; i < 3; ++i) results::appendResult(1, recorded[i], 0.5f, 0.0f);
        results::deleteResult(3);
        results::stopAutosave();
        results::resetResults();
        const auto outsideBefore = stateOf(outside);

        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(30);
            if (std::freopen("/dev/null", "w", stderr) == nullptr) ::_exit(97);
            const fs::path at = lab / c.name;
            if (c.when == When::START) plant(c.kind, at, outside);
            results::startAutosave(lab.c_str());
            if (c.when == When::RECORD) plant(c.kind, at, outside);
            bool ok = results::appendResult(1, recorded[3], 0.5f, 0.0f);
            ok = results::appendResult(1, recorded[4], 0.5f, 0.0f) && ok;
            if (c.when == When::DELETE) plant(c.kind, at, outside);
            results::deleteResult(1);  // the record of this run at 130 Hz
            ::_exit(ok && results::autosaveState() == results::AutosaveState::WORKING ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "blocked or crashed: signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);

        EXPECT_EQ(stateOf(outside), outsideBefore);
        const std::set<Record> inFiles = recordsInFiles(lab);
        for (float f : recorded) EXPECT_EQ(inFiles.count({1, f, 0.5f, 0.0f}), 1u) << f << " Hz";
        const results::ReadResult now = results::readResultsFile((lab / results::AUTOSAVE_FILE).c_str());
        ASSERT_EQ(now.fault, results::ReadFault::NONE);
        EXPECT_EQ(now.table.resultCount, 1);
        EXPECT_EQ(now.table.frequency[0], recorded[4]);
        bool plantedFound = c.kind != Kind::FOLDER;
        for (const auto& entry : fs::recursive_directory_iterator(lab)) {
            EXPECT_FALSE(fs::is_symlink(entry.symlink_status())) << entry.path();
            if (entry.path().filename() == "inside.txt") plantedFound = true;
        }
        EXPECT_TRUE(plantedFound);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lab / c.name)));
        if (c.kind == Kind::PIPE) {
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(lab / (std::string(c.name) + ".moved"))));
        }
    }
}

// Ten and twelve copies started at once in one folder: each holds a lock of its own, writes a
// file of its own and knows which, and every copy's record is kept.
TEST_F(Autosave, ManyCopiesInOneFolderEachKeepTheirOwnFile) {
    for (const int copies : {10, 12}) {
        SCOPED_TRACE(std::to_string(copies) + " copies");
        tests::TemporaryDirectory place{"autosave_copies", tests::TemporaryDirectory::Enter::NO};
        const fs::path lab = place.path();
        int told[2];
        int release[2];
        ASSERT_EQ(::pipe(told), 0);
        ASSERT_EQ(::pipe(release), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < copies; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(told[0]);
                ::close(release[1]);
                results::startAutosave(lab.c_str());
                // slot, then the name it says it writes, in one write so that the lines never mix
                std::array<char, 64> line{};
                const int n = std::snprintf(line.data(), line.size(), "%d %d %s\n", i, results::autosaveSlot(),
                                            results::autosaveName().c_str());
                if (::write(told[1], line.data(), static_cast<std::size_t>(n)) != n) ::_exit(1);
                char c = 0;
                if (::read(release[0], &c, 1) < 0) ::_exit(1);  // all started: each records while all run
                ::_exit(results::appendResult(1, 100.0f + static_cast<float>(i), 0.5f, 0.0f) ? 0 : 1);
            }
            children.push_back(child);
        }
        ::close(told[1]);
        ::close(release[0]);
        std::string lines;
        std::array<char, 256> block{};
        for (ssize_t n; static_cast<int>(std::count(lines.begin(), lines.end(), '\n')) < copies &&
                        (n = ::read(told[0], block.data(), block.size())) > 0;)
            lines.append(block.data(), static_cast<std::size_t>(n));
        ::close(release[1]);  // every copy goes on
        for (const pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        ::close(told[0]);

        std::set<int> slots;
        std::istringstream in(lines);
        for (int copy, slot; in >> copy >> slot;) {
            std::string name;
            in >> name;
            slots.insert(slot);
            EXPECT_EQ(name, slot == 1 ? std::string("autosave.dat") : "autosave-" + std::to_string(slot) + ".dat");
            const results::ReadResult read = results::readResultsFile((lab / name).c_str());
            ASSERT_EQ(read.fault, results::ReadFault::NONE) << name;
            EXPECT_EQ(read.table.resultCount, 1) << name;
            EXPECT_EQ(read.table.frequency[0], 100.0f + static_cast<float>(copy)) << name;
        }
        EXPECT_EQ(slots.size(), static_cast<std::size_t>(copies));
        EXPECT_EQ(*slots.rbegin(), copies);
    }
}

}  // namespace
