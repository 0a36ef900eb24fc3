// Autosave: every change of the results table rewrites the file as a save would write it, the
// previous run's file is kept, a failing disk stops nothing, and a kill never leaves half a file.
#include "results/autosave.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "results/results_file.h"
#include "results/results_reset.h"
#include "results/results_table.h"
#include "results_fixture.h"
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
        results::resetResults();
    }
    void TearDown() override { results::resetResults(); }

    // The history files of autosave.dat, oldest first.
    std::vector<fs::path> historyFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir)) {
            static const std::regex HISTORY("autosave-[0-9]{8}-[0-9]{6}(-[0-9]+)?\\.dat");
            if (std::regex_match(entry.path().filename().string(), HISTORY)) found.push_back(entry.path());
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
             resultsTable.chainNumber[1] = 7;
             resultsTable.frequency[1] = 1000.0f;
             results::replaceResults(2);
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

TEST_F(Autosave, AFailingCopyToThePreviousNameStillKeepsThePreviousRunInTheHistory) {
    std::ofstream(file) << "last run";
    fs::create_directory(previous);
    std::ofstream(previous / "inside") << "x";
    results::startAutosave(dir.c_str());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(results::appendResult(1, 150.0f, 0.5f, -30.0f));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_EQ(contentOf(file), writtenLines(resultsTable));
    const std::vector<fs::path> history = historyFiles();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(contentOf(history[0]), "last run");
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

// Every record of every results file that the load dialog lists in the directory (*.dat).
std::set<Record> recordsInFiles(const fs::path& dir) {
    std::set<Record> records;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".dat") continue;
        const results::ReadResult read = results::readResultsFile(entry.path().c_str());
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
        {"load", [&loaded] {
             resultsTable = loaded;
             results::replaceResults(1);
         }},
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

// Beyond the limit the oldest history files go, but none of this run or the run before (the
// runs' start times and files are made to look hours old).
TEST_F(Autosave, TheHistoryKeepsTheLastTwoRunsAndTheNewestOfTheOthers) {
    const auto snapshots = [](int count, float from) {
        for (int i = 0; i < count; ++i) {
            results::appendResult(1, from + static_cast<float>(i), 0.5f, 0.0f);
            results::deleteResult(1);
        }
    };
    const auto age = [](const fs::path& path, int hours) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - hours * 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    results::startAutosave(dir.c_str());
    snapshots(results::AUTOSAVE_HISTORY_LIMIT + 5, 100.0f);
    results::stopAutosave();
    // It started three hours ago and wrote its files two hours ago.
    for (const fs::path& path : historyFiles()) age(path, 2);
    age(dir / ".autosave.run", 3);

    // The run after it keeps everything of both.
    results::startAutosave(dir.c_str());
    snapshots(1, 500.0f);
    EXPECT_EQ(historyFiles().size(), static_cast<std::size_t>(results::AUTOSAVE_HISTORY_LIMIT + 6));
    results::stopAutosave();
    age(dir / ".autosave.run", 1);

    // The next one removes the oldest run's oldest files down to the limit.
    results::startAutosave(dir.c_str());
    snapshots(1, 600.0f);
    const std::vector<fs::path> history = historyFiles();
    ASSERT_EQ(history.size(), static_cast<std::size_t>(results::AUTOSAVE_HISTORY_LIMIT));
    std::set<float> frequencies;
    for (const fs::path& path : history) frequencies.insert(results::readResultsFile(path.c_str()).table.frequency[0]);
    EXPECT_EQ(frequencies.count(500.0f), 1u);
    EXPECT_EQ(frequencies.count(600.0f), 1u);
    EXPECT_EQ(frequencies.count(100.0f + results::AUTOSAVE_HISTORY_LIMIT + 4), 1u);  // the first run's newest
    EXPECT_EQ(frequencies.count(100.0f), 0u);                                        // and its oldest gone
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

// A failure is told once, however often it repeats, and so is the recovery.
TEST_F(Autosave, AFailureAndTheRecoveryAreEachToldOnce) {
    toldStates.clear();
    results::setAutosaveListener([](results::AutosaveState state) { toldStates.push_back(state); });
    results::startAutosave(dir.c_str());
    results::appendResult(1, 150.0f, 0.5f, -30.0f);
    fs::remove(file);
    fs::create_directories(file / "in the way");
    testing::internal::CaptureStderr();
    results::appendResult(1, 160.0f, 0.5f, -30.0f);
    results::appendResult(1, 170.0f, 0.5f, -30.0f);
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(results::autosaveState(), results::AutosaveState::WRITE_FAILED);
    fs::remove_all(file);
    results::appendResult(1, 180.0f, 0.5f, -30.0f);
    results::setAutosaveListener(nullptr);
    EXPECT_EQ(toldStates, (std::vector{results::AutosaveState::WRITE_FAILED, results::AutosaveState::WORKING}));
    EXPECT_EQ(contentOf(file), writtenLines(resultsTable));
}

}  // namespace
