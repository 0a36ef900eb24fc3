// Saving and loading results files from the analysis, in a temporary directory: the messages,
// a failing save that leaves the earlier file, loads that change everything or nothing.
#include "analysis/results_file_screens.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "analysis_fixture.h"
#include "experiment/signals.h"
#include "results/autosave.h"
#include "support/file_contents.h"
#include "support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

using bios::KEY_DOWN;
using bios::KEY_ENTER;
using bios::KEY_ESC;
using bios::KEY_F10;
using bios::KEY_F2;
using bios::KEY_SPACE;
using bios::KEY_TAB;

constexpr auto SAVED = "Данные записаны на файл!!!";
constexpr auto NO_DATA = "В выбранном файле нет данных!!!";
// The unprivileged user that a test running as root turns into.
constexpr uid_t NOBODY = 65534;

class ResultsFileScreensTest : public analysis_test::AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        temporary.emplace("analysis_files");
        dir = temporary->path();
    }
    void TearDown() override {
        temporary.reset();  // before a failed test's screen is saved
        AnalysisTest::TearDown();
    }

    static bool sameTable(const results::ResultsTable& a, const results::ResultsTable& b) {
        return a.resultCount == b.resultCount && a.lastChainNumber == b.lastChainNumber &&
               a.chainNumber == b.chainNumber && a.frequency == b.frequency && a.amplitudeRatio == b.amplitudeRatio &&
               a.phaseDifference == b.phaseDifference;
    }
    // Keys of the file dialog that pick the first file of the list.
    static void pickFirstFile() { headless::pushKeys({KEY_DOWN, KEY_ENTER}); }
    static void typeNewName(const std::string& name) {
        headless::typeText(name);
        headless::pushKeys({KEY_ENTER, KEY_ENTER});
    }

    std::optional<tests::TemporaryDirectory> temporary;
    fs::path dir;
};

TEST_F(ResultsFileScreensTest, F10SavesOverTheChosenFileAndConfirms) {
    record({{2, 250, 0.5f, -45}});
    std::ofstream("run1.dat") << "earlier, longer than what replaces it: " << std::string(400, 'x');
    // F10, the file; the message's key, the key after it; ESC leaves.
    headless::pushKey(KEY_F10);
    pickFirstFile();
    headless::pushKeys({KEY_SPACE, KEY_SPACE, KEY_ESC});
    EXPECT_EQ(analysis::runAnalysis(), ui::HandlerResult::DONE);
    EXPECT_EQ(tests::contentOf("run1.dat"),
              "// The comments are possible, if // at the beginning of string \r\n"
              "// The number of experiments\r\n"
              "  1\r\n"
              "//       Number       N_zap           Frequancy             RelAmpl        DifferPhaze\r\n"
              "\t1\t2\t250.000000\t0.500000\t-45.000000\r\n");
    EXPECT_EQ(timesDrawn(SAVED), 1u);
}

// The process may write no file beyond a few bytes: a stand-in for a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{bytes, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(ResultsFileScreensTest, AFailingSaveLeavesTheEarlierFileAndSaysSo) {
    recordNumbered(200);
    const std::string earlier = "  1\r\n\t1\t1\t100.000000\t0.500000\t-10.000000\r\n";
    std::ofstream("run1.dat", std::ios::binary) << earlier;
    {
        const FileSizeLimit limit(100);
        // Over the existing file, then under a new name; each notice until a key.
        headless::pushKey(KEY_F10);
        pickFirstFile();
        headless::pushKeys({KEY_SPACE, KEY_F10});
        typeNewName("new.dat");
        headless::pushKeys({KEY_SPACE, KEY_ESC});
        EXPECT_EQ(analysis::runAnalysis(), ui::HandlerResult::DONE);
    }
    EXPECT_EQ(tests::contentOf("run1.dat"), earlier);
    // No file appears for the new name, and no temporary is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
    EXPECT_EQ(timesDrawn(SAVED), 0u);
    EXPECT_EQ(timesDrawn("Ошибка записи, данные не записаны!!!"), 2u);
    EXPECT_EQ(results::resultsTable.resultCount, 200);
}

TEST(SaveFailureText, NamesTheFailure) {
    using results::SaveFault;
    EXPECT_STREQ(analysis::saveFailureText(SaveFault::WRITE_FAILED, ENOSPC),
                 cp866::fromUtf8("Диск полон, данные не записаны!!!").c_str());
    EXPECT_STREQ(analysis::saveFailureText(SaveFault::CANNOT_CREATE, EACCES),
                 cp866::fromUtf8("Нельзя писать в эту директорию!!!").c_str());
    EXPECT_STREQ(analysis::saveFailureText(SaveFault::RENAME_FAILED, EISDIR),
                 cp866::fromUtf8("Нельзя заменить файл!!!").c_str());
}

TEST_F(ResultsFileScreensTest, ARejectedLoadChangesNothingAndEndsTheAnalysis) {
    record({{1, 100, 0.5f, 10}, {2, 200, 0.6f, 20}});
    experiment::setExperimentCount(5);
    const results::ResultsTable before = results::resultsTable;
    // A count too large, and a file that ends before its last row.
    for (const char* text : {"  301\r\n", "  2\r\n\t1\t1\t100.0\t0.5\t1.0\r\n\t2\t1\t200.0\r\n"}) {
        SCOPED_TRACE(text);
        std::ofstream("bad.dat", std::ios::binary) << text;
        headless::clearLogs();
        headless::pushKeys({KEY_TAB, KEY_ESC, KEY_F2});  // from a graph view
        pickFirstFile();
        headless::pushKey(KEY_SPACE);
        EXPECT_EQ(analysis::runAnalysis(), ui::HandlerResult::DONE);
        EXPECT_EQ(headless::scriptKeysLeft(), 0u);
        EXPECT_TRUE(sameTable(results::resultsTable, before));
        EXPECT_EQ(experiment::signalSet.experimentCount, 5);
        EXPECT_EQ(timesDrawn(NO_DATA), 1u);
    }
}

TEST_F(ResultsFileScreensTest, AGoodLoadReplacesTheTableAndNumbersTheNextExperiment) {
    record({{1, 100, 0.5f, 10}});
    experiment::setExperimentCount(9);
    std::ofstream("good.dat", std::ios::binary) << "// saved\r\n  3\r\n"
                                                   "\t1\t4\t250.000000\t0.500000\t-45.000000\r\n"
                                                   "\t2\t2\t300.0\t0.25\t10\r\n"
                                                   "\t3\t4\t350\t1e-1\t-5.5\r\n";
    headless::pushKey(KEY_F2);
    pickFirstFile();
    EXPECT_EQ(analysis::runAnalysis(), ui::HandlerResult::DONE);
    const results::ResultsTable& t = results::resultsTable;
    EXPECT_EQ(t.resultCount, 3);
    EXPECT_EQ(t.lastChainNumber, 4);
    EXPECT_EQ(experiment::signalSet.experimentCount, 3);
    EXPECT_EQ(t.chainNumber[1], 2);
    EXPECT_FLOAT_EQ(t.amplitudeRatio[2], 0.1f);
    EXPECT_EQ(timesDrawn(NO_DATA), 0u);
}

TEST_F(ResultsFileScreensTest, LeavingTheDialogWithEscSavesNothingAndStaysInTheView) {
    record({{1, 100, 0.5f, 10}});
    headless::pushKeys({KEY_F10, KEY_ESC, KEY_F2, KEY_ESC});
    EXPECT_EQ(analysis::runAnalysis(), ui::HandlerResult::DONE);
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_EQ(results::resultsTable.resultCount, 1);
}

// After a crash the table is empty and the analysis has only its notice: F2 there still loads.
TEST_F(ResultsFileScreensTest, F2AtTheNoDataNoticeOpensTheLoadDialog) {
    std::ofstream("autosave-previous.dat", std::ios::binary) << "  1\r\n\t1\t3\t250.0\t0.5\t-45.0\r\n";
    headless::pushKey(KEY_F2);
    pickFirstFile();
    EXPECT_EQ(analysis::runAnalysis(), ui::HandlerResult::NOTHING_DONE);
    EXPECT_EQ(results::resultsTable.resultCount, 1);
    EXPECT_EQ(results::resultsTable.lastChainNumber, 3);
    // Any other key leaves as before.
    results::resetResultsTable();
    headless::pushKeys({KEY_SPACE, KEY_F2});
    EXPECT_EQ(analysis::runAnalysis(), ui::HandlerResult::NOTHING_DONE);
    EXPECT_EQ(headless::scriptKeysLeft(), 1u);
    EXPECT_EQ(results::resultsTable.resultCount, 0);
}

// Each refused save or load says why, as the unprivileged user (root may read and write anything).
TEST_F(ResultsFileScreensTest, ARefusedSaveOrLoadNamesItsReason) {
    record({{1, 100, 0.5f, 10}});
    std::ofstream("locked.dat") << "  1\r\n\t1\t1\t100\t0.5\t10\r\n";
    fs::permissions("locked.dat", fs::perms::none);
    const struct {
        const char* what;
        std::function<void()> keys;
        const char* says;
        // clang-format off
    } cases[] = {
        {"a new name in a folder that cannot be written", [] { headless::pushKey(KEY_F10); typeNewName("new.dat"); },
         "Нельзя писать в эту директорию!!!"},
        {"a file that cannot be written", [] { headless::pushKey(KEY_F10); pickFirstFile(); },
         "Файл защищен от записи!!!"},
        {"a file that cannot be read", [] { headless::pushKey(KEY_F2); pickFirstFile(); }, "Нет доступа к файлу!!!"},
    };
    // clang-format on
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir.c_str(), NOBODY, NOBODY), 0);
    }
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::geteuid() == 0 && (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)) ::_exit(99);
            headless::clearLogs();
            c.keys();
            headless::pushKeys({KEY_SPACE, KEY_ESC});
            try {
                analysis::runAnalysis();
            } catch (const headless::ScriptEnded&) {
            }
            ::_exit(timesDrawn(c.says) == 1 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists("new.dat"));
}

// The temporary name has one length, so that a name near the system's limit still saves.
TEST_F(ResultsFileScreensTest, ANameOfTheLongestLengthSaves) {
    record({{1, 100, 0.5f, 10}});
    const std::string longest = std::string(251, 'r') + ".dat";
    std::ofstream(longest) << "earlier";
    headless::pushKey(KEY_F10);
    pickFirstFile();
    headless::pushKeys({KEY_SPACE, KEY_SPACE, KEY_ESC});
    EXPECT_EQ(analysis::runAnalysis(), ui::HandlerResult::DONE);
    EXPECT_EQ(timesDrawn(SAVED), 1u);
    EXPECT_EQ(results::readResultsFile(longest.c_str()).table.resultCount, 1);
}

// The autosave's files are kept by the program: F10 does not write over them.
TEST_F(ResultsFileScreensTest, F10RefusesTheAutosavesFiles) {
    results::startAutosave(dir.c_str());
    record({{1, 100, 0.5f, 10}});
    const std::string kept = tests::contentOf(results::AUTOSAVE_FILE);
    ASSERT_FALSE(kept.empty());
    headless::pushKey(KEY_F10);
    pickFirstFile();
    headless::pushKeys({KEY_SPACE, KEY_ESC});
    EXPECT_EQ(analysis::runAnalysis(), ui::HandlerResult::DONE);
    results::stopAutosave();
    EXPECT_EQ(timesDrawn("Это файл автосохранения!!!"), 1u);
    EXPECT_EQ(timesDrawn(SAVED), 0u);
    EXPECT_EQ(tests::contentOf(results::AUTOSAVE_FILE), kept);
}

}  // namespace
