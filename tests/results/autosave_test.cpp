// Autosave: every change of the results table rewrites the file as a save would write it, the
// previous run's file is kept, a failing disk stops nothing, and a kill never leaves half a file.
#include "results/autosave.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "results/results_file.h"
#include "results/results_table.h"
#include "support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using results::resultsTable;

constexpr uid_t NOBODY = 65534;

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What saving the table under a name (F10) writes.
std::string savedLines(const results::ResultsTable& table) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    EXPECT_TRUE(results::writeResults(out, table));
    std::fclose(out);
    std::string lines(text, size);
    std::free(text);
    return lines;
}

class Autosave : public ::testing::Test {
protected:
    tests::TemporaryDirectory temporary{"autosave", tests::TemporaryDirectory::Enter::NO};
    const fs::path& dir = temporary.path();
    fs::path file;
    fs::path previous;

    void SetUp() override {
        file = dir / results::AUTOSAVE_FILE;
        previous = dir / results::AUTOSAVE_PREVIOUS_FILE;
        results::resetResultsTable();
    }
    void TearDown() override {
        results::stopAutosave();
        results::resetResultsTable();
    }
};

TEST_F(Autosave, EveryKindOfChangeRewritesTheFileAsASaveWouldWriteIt) {
    results::startAutosave(dir.c_str());
    const struct {
        const char* what;
        std::function<void()> change;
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
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(contentOf(file), savedLines(resultsTable));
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
    EXPECT_EQ(contentOf(file), savedLines(resultsTable));

    // The next run keeps this one's.
    const std::string thisRun = contentOf(file);
    results::stopAutosave();
    results::startAutosave(dir.c_str());
    results::deleteResult(1);
    EXPECT_EQ(contentOf(previous), thisRun);
}

TEST_F(Autosave, WhileThePreviousFileCannotBeKeptNothingIsWrittenOverIt) {
    std::ofstream(file) << "last run";
    fs::create_directory(previous);
    std::ofstream(previous / "inside") << "x";
    results::startAutosave(dir.c_str());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(results::appendResult(1, 150.0f, 0.5f, -30.0f));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(contentOf(file), "last run");
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;

    // Once it can be moved aside, the next change does.
    fs::remove_all(previous);
    results::appendResult(1, 160.0f, 0.5f, -30.0f);
    EXPECT_EQ(contentOf(previous), "last run");
    EXPECT_EQ(contentOf(file), savedLines(resultsTable));
}

// A file without records would be refused by the reader: the last delete removes the file, and
// loading it can never bring deleted results back.
TEST_F(Autosave, AnEmptiedTableLeavesNoFile) {
    results::startAutosave(dir.c_str());
    results::appendResult(1, 150.0f, 0.5f, -30.0f);
    results::deleteResult(1);
    EXPECT_FALSE(fs::exists(file));
    results::appendResult(1, 170.0f, 0.5f, -30.0f);
    EXPECT_EQ(contentOf(file), savedLines(resultsTable));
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
        const bool stored = results::appendResult(1, 150.0f, 0.5f, -30.0f) && results::appendResult(1, 160.0f, 0.5f, -30.0f);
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

}  // namespace
