// Where the run keeps its files and what it tells the student about them: the user's folder, a
// second copy's own autosave file, and a failing autosave's notice.
#include "shell/results_keeping.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/storage.h"
#include "results/autosave.h"
#include "results/results_table.h"
#include "shell/config.h"
#include "shell_fixture.h"
#include "support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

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
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // program moves away and reads it.
    std::ofstream("BEGIN.CFG") << "2E8\n57600\n0\n";
    startScreen();
    shell::chooseWorkFolder(true);
    ASSERT_TRUE(shell::workFolder.moved);
    // With no system file under this name, the port checked below can only come from BEGIN.CFG.
    shell::systemConfigPath = "no-lab-file";
    EXPECT_EQ(shell::readConfig(), 0);
    EXPECT_EQ(shell::serialLink.portBase, 0x2E8);
}

TEST_F(ResultsKeeping, AWritableStartFolderIsKept) {
    shell::chooseWorkFolder(false);
    EXPECT_EQ(fs::current_path(), start.path());
    EXPECT_FALSE(shell::workFolder.moved);
    EXPECT_FALSE(fs::exists(start.path() / "home" / shell::USER_FOLDER_NAME));
}

// A second copy in the folder: its own file, named in the title and once on the screen.
TEST_F(ResultsKeeping, ASecondCopyWritesItsOwnFileAndSaysSo) {
    // The test itself plays the first copy by holding the lock before results keeping starts.
    ASSERT_EQ(platform::lockInFolder(start.path().c_str(), ".autosave.lock"), platform::LockResult::HELD);
    startScreen();
    shell::chooseWorkFolder(false);
    headless::pushKey(bios::KEY_SPACE);
    ASSERT_NO_THROW(shell::startKeepingResults());
    EXPECT_EQ(headless::titleNote(), "autosave-2.dat");
    EXPECT_EQ(timesDrawn("Эта копия сохраняет результаты в файл autosave-2.dat."), 1u);
    results::appendResult(1, 150.0f, 0.5f, -30.0f);
    EXPECT_TRUE(fs::is_regular_file("autosave-2.dat"));
    EXPECT_FALSE(fs::exists(results::AUTOSAVE_FILE));
}

// An autosave that stops working is told on the screen once, and so is its recovery.
TEST_F(ResultsKeeping, AFailingAutosaveIsToldOnTheScreen) {
    startScreen();
    shell::chooseWorkFolder(false);
    ASSERT_NO_THROW(shell::startKeepingResults());
    results::appendResult(1, 150.0f, 0.5f, -30.0f);
    fs::remove(results::AUTOSAVE_FILE);
    // A non-empty directory under the autosave file's name makes each write fail until it is
    // removed.
    fs::create_directories(fs::path(results::AUTOSAVE_FILE) / "in the way");
    // One key for the failure notice and one for the recovery. The append of 170 fails as well but
    // must not take a key, and the last check confirms that both were used.
    headless::pushKeys({bios::KEY_SPACE, bios::KEY_SPACE});
    testing::internal::CaptureStderr();
    results::appendResult(1, 160.0f, 0.5f, -30.0f);
    results::appendResult(1, 170.0f, 0.5f, -30.0f);
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(timesDrawn("Результаты не сохраняются в файл autosave.dat:"), 1u);
    EXPECT_EQ(timesDrawn("ошибка записи на диск."), 1u);
    fs::remove_all(results::AUTOSAVE_FILE);
    results::appendResult(1, 180.0f, 0.5f, -30.0f);
    EXPECT_EQ(timesDrawn("Автосохранение снова работает:"), 1u);
    EXPECT_EQ(headless::scriptKeysLeft(), 0u);
}

}  // namespace
