// Where the run keeps its files and what it tells the student about them: the user's folder, no
// folder that can be written, another copy's own autosave file, odd files under the autosave's
// names, a failing autosave's notice, and the recovery of a deleted result as the README gives it.
#include "shell/results_keeping.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp866.h"
#include "platform/storage.h"
#include "results/autosave.h"
#include "results/results_file.h"
#include "results/results_table.h"
#include "support/file_contents.h"
#include "shell/config.h"
#include "shell_fixture.h"
#include "support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

// The unprivileged user that a test running as root turns into.
constexpr uid_t NOBODY = 65534;

// Each test gets its own temporary tree with HOME redirected into it, so the user's real folder is
// never the one written to. The tests count on `start` being the current folder when they begin;
// the kept-folder test compares the two without changing directory first.
class ResultsKeeping : public shell_test::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        const char* home = std::getenv("HOME");
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned.
        if (home != nullptr) oldHome = home;
        ::setenv("HOME", (start.path() / "home").c_str(), 1);
        fs::create_directory(start.path() / "home");
    }
    void TearDown() override {
        // A test may end with autosave still running, so it stops here, before the fixture's
        // temporary folder is destroyed.
        results::stopAutosave();
        // An empty oldHome stands for a HOME that was not set, which is restored by removing the
        // variable.
        if (oldHome.empty()) {
            ::unsetenv("HOME");
        } else {
            ::setenv("HOME", oldHome.c_str(), 1);
        }
        // A test may have moved into the folder under home; the process steps back out before that
        // tree goes away.
        fs::current_path(start.path());
        ShellTest::TearDown();
    }
    static std::size_t timesDrawn(const std::string& utf8) { return headless::findText(utf8).size(); }

    tests::TemporaryDirectory start{"keeping"};
    std::string oldHome;
};

TEST_F(ResultsKeeping, TheDesktopEntrysRunWorksInTheUsersFolderAndSaysSoTheFirstTime) {
    const fs::path folder = start.path() / "home" / shell::USER_FOLDER_NAME;
    // Both passes share one home, so the second meets the folder the first left behind.
    for (const bool firstTime : {true, false}) {
        SCOPED_TRACE(firstTime ? "first run" : "second run");
        fs::current_path(start.path());
        startScreen();
        shell::chooseWorkFolder(true);
        EXPECT_EQ(fs::current_path(), folder);
        EXPECT_TRUE(shell::workFolder.moved);
        EXPECT_EQ(shell::workFolder.startFolder, start.path().string());
        // Only the first run has a notice to dismiss. The second gets no key, so an unexpected
        // wait would find the script empty.
        if (firstTime) headless::pushKey(bios::KEY_SPACE);
        ASSERT_NO_THROW(shell::startKeepingResults());
        EXPECT_EQ(timesDrawn("находятся в директории"), firstTime ? 1u : 0u);
        results::appendResult(1, 150.0f, 0.5f, -30.0f);
        EXPECT_TRUE(fs::is_regular_file(folder / results::AUTOSAVE_FILE));
        // Ends the first pass as a program exit would, so the second starts with autosave stopped
        // and an empty table.
        results::stopAutosave();
        results::resetResultsTable();
    }
}

// The lab's BEGIN.CFG stays where the program was started, wherever it then works.
TEST_F(ResultsKeeping, BeginCfgIsReadFromTheStartFolder) {
    std::ofstream("BEGIN.CFG") << "2E8\n57600\n0\n";
    startScreen();
    shell::chooseWorkFolder(true);
    ASSERT_TRUE(shell::workFolder.moved);
    shell::systemConfigPath = "no-lab-file";
    EXPECT_TRUE(shell::readConfig());
    EXPECT_EQ(shell::serialLink.portBase, 0x2E8);
}

TEST_F(ResultsKeeping, AWritableStartFolderIsKept) {
    shell::chooseWorkFolder(false);
    EXPECT_EQ(fs::current_path(), start.path());
    EXPECT_FALSE(shell::workFolder.moved);
    EXPECT_FALSE(fs::exists(start.path() / "home" / shell::USER_FOLDER_NAME));
}

// The lock of a slot held as another copy of the program holds it: a lock of its own descriptor.
int holdAsAnotherCopy(const fs::path& lock) {
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    EXPECT_EQ(::fcntl(fd, F_OFD_SETLK, &whole), 0);
    return fd;
}

// Another copy (or nine) in the folder: this one's own file, named in the title and once on the
// screen.
TEST_F(ResultsKeeping, AnotherCopyWritesItsOwnFileAndSaysSo) {
    for (const int others : {1, 9}) {
        const std::string name = "autosave-" + std::to_string(others + 1) + ".dat";
        SCOPED_TRACE(name);
        tests::TemporaryDirectory lab{"keeping_copies"};
        std::vector<int> held;
        held.push_back(holdAsAnotherCopy(lab.path() / ".autosave.lock"));
        for (int slot = 2; slot <= others; ++slot)
            held.push_back(holdAsAnotherCopy(lab.path() / (".autosave-" + std::to_string(slot) + ".lock")));
        startScreen();
        shell::chooseWorkFolder(false);
        headless::pushKey(bios::KEY_SPACE);
        ASSERT_NO_THROW(shell::startKeepingResults());
        EXPECT_EQ(headless::titleNote(), name);
        EXPECT_EQ(timesDrawn("Эта копия сохраняет результаты в файл " + name + "."), 1u);
        results::appendResult(1, 150.0f, 0.5f, -30.0f);
        EXPECT_TRUE(fs::is_regular_file(name));
        EXPECT_FALSE(fs::exists(results::AUTOSAVE_FILE));
        results::stopAutosave();
        results::resetResultsTable();
        for (const int fd : held) ::close(fd);
    }
}

// An autosave that stops working is told on the screen once, with its folder, and so is its
// recovery: here the folder deleted (moved away) and brought back.
TEST_F(ResultsKeeping, AFailingAutosaveIsToldOnTheScreen) {
    startScreen();
    shell::chooseWorkFolder(false);
    ASSERT_NO_THROW(shell::startKeepingResults());
    results::appendResult(1, 150.0f, 0.5f, -30.0f);
    const fs::path away = start.path().string() + "-away";
    fs::rename(start.path(), away);
    headless::pushKeys({bios::KEY_SPACE, bios::KEY_SPACE});
    testing::internal::CaptureStderr();
    results::appendResult(1, 160.0f, 0.5f, -30.0f);
    results::appendResult(1, 170.0f, 0.5f, -30.0f);
    const std::string printed = testing::internal::GetCapturedStderr();
    fs::rename(away, start.path());
    EXPECT_EQ(timesDrawn("Результаты не сохраняются в файл autosave.dat:"), 1u);
    EXPECT_EQ(timesDrawn("директория удалена."), 1u);
    EXPECT_EQ(timesDrawn(start.path().string()), 1u);
    EXPECT_NE(printed.find((start.path() / results::AUTOSAVE_FILE).string()), std::string::npos) << printed;
    results::appendResult(1, 180.0f, 0.5f, -30.0f);
    EXPECT_EQ(timesDrawn("Автосохранение снова работает:"), 1u);
    EXPECT_EQ(headless::scriptKeysLeft(), 0u);
}

// A symbolic link, a FIFO or a folder where autosave.dat belongs, at the start or (the folder)
// in the middle of the run: told once, what it was and what became of it, and the results are
// kept in a regular autosave.dat.
TEST_F(ResultsKeeping, OddFilesUnderTheAutosavesNameAreToldOnce) {
    const struct {
        const char* what;
        bool atStart;
        std::vector<std::string> told;
    } cases[] = {
        {"link", true, {"autosave.dat был символической ссылкой на", "Ссылка заменена файлом этой директории,"}},
        {"pipe", true, {"Под именем autosave.dat был канал (FIFO);", "имя изменено на autosave.dat.moved."}},
        {"folder", false, {"Под именем autosave.dat была директория;", "имя изменено на autosave.dat.moved."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tests::TemporaryDirectory lab{"keeping_odd"};
        const auto plant = [&c] {
            if (std::string(c.what) == "link") fs::create_symlink("/etc/hostname", results::AUTOSAVE_FILE);
            if (std::string(c.what) == "pipe") {
                ASSERT_EQ(::mkfifo(results::AUTOSAVE_FILE, 0644), 0);
            }
            if (std::string(c.what) == "folder") fs::create_directory(results::AUTOSAVE_FILE);
        };
        startScreen();
        shell::chooseWorkFolder(false);
        if (c.atStart) plant();
        headless::pushKey(bios::KEY_SPACE);
        testing::internal::CaptureStderr();
        ASSERT_NO_THROW(shell::startKeepingResults());
        results::appendResult(1, 150.0f, 0.5f, -30.0f);
        if (!c.atStart) {
            fs::remove(results::AUTOSAVE_FILE);
            plant();
        }
        results::appendResult(1, 160.0f, 0.5f, -30.0f);
        const std::string printed = testing::internal::GetCapturedStderr();
        for (const std::string& line : c.told) EXPECT_EQ(timesDrawn(line), 1u) << line;
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        EXPECT_EQ(headless::scriptKeysLeft(), 0u);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(results::AUTOSAVE_FILE)));
        EXPECT_EQ(results::readResultsFile(results::AUTOSAVE_FILE).table.resultCount, 2);
        results::stopAutosave();
        results::resetResultsTable();
    }
}

// Started where nothing can be written, with a home that cannot be written or none: told at
// once on the screen and on the terminal, both folders named; the file dialog then starts in a
// folder that takes files, and the first result adds no second notice. Run as an unprivileged
// user (root may write anywhere).
TEST_F(ResultsKeeping, NoFolderThatCanBeWrittenIsToldAtTheStart) {
    const fs::path home = start.path() / "home";
    const fs::path report = fs::temp_directory_path() / ("keeping-report-" + std::to_string(::getpid()));
    for (const bool hasHome : {true, false}) {
        SCOPED_TRACE(hasHome ? "home not writable" : "no home");
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(start.path().c_str(), NOBODY, NOBODY), 0);
            ASSERT_EQ(::chown(home.c_str(), NOBODY, NOBODY), 0);
        }
        fs::permissions(start.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
        fs::permissions(home, fs::perms::owner_read | fs::perms::owner_exec);
        if (!hasHome) ::setenv("HOME", (start.path() / "no such home").c_str(), 1);
        startScreen();
        const pid_t child = ::fork();
        if (child == 0) {
            std::ostringstream problems;
            if (std::freopen(report.c_str(), "w", stderr) == nullptr) ::_exit(97);
            if (::geteuid() == 0 && (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)) ::_exit(99);
            shell::chooseWorkFolder(false);
            headless::pushKey(bios::KEY_SPACE);
            shell::startKeepingResults();
            const std::vector<std::string> told =
                hasHome ? std::vector<std::string>{"Нельзя писать ни в директорию запуска", start.path().string(),
                                                   "ни в директорию пользователя", (home / "Resonance").string(),
                                                   "клавишей F10 в другой директории."}
                        : std::vector<std::string>{"Нельзя писать ни в директорию запуска", start.path().string(),
                                                   "а домашней директории нет."};
            for (const std::string& line : told)
                if (timesDrawn(line) != 1) problems << "not drawn once: " << line << "\n";
            std::error_code error;
            const fs::path now = fs::current_path(error);
            if (now == "/" || now == start.path() || ::access(now.c_str(), W_OK) != 0)
                problems << "the file dialog would start in " << now << "\n";
            if (timesDrawn(now.string()) != 1) problems << "the folder offered is not named\n";
            results::appendResult(1, 150.0f, 0.5f, -30.0f);
            if (timesDrawn("Результаты не сохраняются в файл autosave.dat:") != 0) problems << "told again\n";
            std::fflush(stderr);
            std::fprintf(stdout, "%s", problems.str().c_str());
            std::fflush(stdout);
            ::_exit(problems.str().empty() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string printed = tests::contentOf(report);
        fs::remove(report);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        // One line at the start naming the folders, one for the result that could not be kept.
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2) << printed;
        EXPECT_NE(printed.find(start.path().string() + ", "), std::string::npos) << printed;
        if (hasHome) {
            EXPECT_NE(printed.find((home / "Resonance").string()), std::string::npos) << printed;
        }
        EXPECT_NE(printed.find((start.path() / results::AUTOSAVE_FILE).string()), std::string::npos) << printed;
        fs::permissions(start.path(), fs::perms::owner_all);
        fs::permissions(home, fs::perms::owner_all);
        fs::current_path(start.path());
    }
}

// The README's way back to a deleted result, on the screen: Analysis, F2 at the empty table's
// notice, the history folder, the file of the time (told apart by its cell), loaded.
TEST_F(ResultsKeeping, TheReadmesRecoveryOfADeletedResult) {
    // The run before: three results, one of them deleted by mistake, then the window closed.
    results::startAutosave(".");
    for (const float f : {150.0f, 160.0f, 170.0f}) results::appendResult(1, f, 0.5f, -30.0f);
    results::deleteResult(2);
    results::stopAutosave();
    results::resetResultsTable();
    std::vector<std::string> history;
    for (const auto& entry : fs::directory_iterator(results::AUTOSAVE_HISTORY_FOLDER))
        history.push_back(entry.path().filename().string());
    ASSERT_EQ(history.size(), 1u);
    const std::string cell = history[0].substr(0, 11) + "~";

    shell::keepResultsOnDisk(false);
    shell_test::Script script;
    script.opening();
    script.keys({bios::KEY_DOWN, bios::KEY_DOWN, bios::KEY_ENTER});  // Analysis: "Hет данных !!!"
    // F2; the list: the new name, autosave.dat, history.dat\, ..\ ; in the folder: the file.
    script.keys({bios::KEY_F2, bios::KEY_DOWN, bios::KEY_DOWN, bios::KEY_ENTER, bios::KEY_DOWN, bios::KEY_ENTER});
    ASSERT_FALSE(shell_test::runScenario().returned);
    EXPECT_GE(timesDrawn("history.dat\\"), 1u);
    EXPECT_GE(timesDrawn(cell), 1u);
    const results::ResultsTable& t = results::resultsTable;
    ASSERT_EQ(t.resultCount, 3);
    EXPECT_EQ(t.frequency[1], 160.0f);
}

}  // namespace
