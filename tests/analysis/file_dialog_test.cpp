// File dialog on a real temporary directory: the entry list, the menu's layout, masks, opening
// and creating files, changing directory.
#include "analysis/file_dialog.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/cp866.h"
#include "support/file_contents.h"
#include "support/temporary_directory.h"
#include "ui/menu.h"
#include "ui/ui_fixture.h"

namespace {

namespace fs = std::filesystem;

// Runs the file dialog against real files with a scripted keyboard, then checks what it returns,
// what it leaves on disk and what it draws. Tests lay out files in a temporary directory that is
// also the process's current directory, queue the keys, and only then call the dialog, which reads
// the queue as it runs. A listing fills the shared arrays dirEntries and entryTexts, and
// runFileMenu shows those arrays and returns an index into them, so a listing has to come first.
// The mask, the top directory and the current directory outlive a single call, which is why each
// test starts from a reset dialog and a fresh directory.
class FileDialogTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        analysis::resetFileDialog();
        temporary.emplace("file_dialog");
        dir = temporary->path();
    }
    void TearDown() override {
        temporary.reset();  // before a failed test's screen is saved
        UiTest::TearDown();
    }

    // The name is taken relative to the current directory, so after a change of directory the file
    // lands there.
    static void makeFile(const std::string& name, const std::string& content = "") {
        std::ofstream(name, std::ios::binary) << content;
    }
    static std::string contents(const std::string& name) { return tests::contentOf(name); }
    // Files f01.dat ... in name order.
    static void makeNumberedFiles(int count) {
        for (int i = 1; i <= count; ++i) {
            char name[16];
            // Padding to two digits keeps name order equal to numeric order up to 99: f02 sorts
            // before f10.
            std::snprintf(name, sizeof name, "f%02d.dat", i);
            makeFile(name);
        }
    }
    // Copies the texts, because the next listing overwrites entryTexts. Index 0 is the cell for a
    // new name, a single blank until something is typed.
    static std::vector<std::string> cellTexts(int count) {
        std::vector<std::string> texts;
        for (int i = 0; i < count; ++i) texts.emplace_back(analysis::entryTexts[i].data());
        return texts;
    }
    static void pushRepeated(uint16_t key, int times) {
        for (int i = 0; i < times; ++i) headless::pushKey(key);
    }
    // Centre of cell (column, row) of the dialog's menu, as drawPanel places its caption, on the
    // fixture's VGA screen (639 x 479, cells 159 x 10 under a title 15 high): one column is
    // centred at x 317, its first row at y 139 (the title moved down to y 118); two columns at
    // x 238 and 397, their first row at y 80 (the title at y 59).
    static std::pair<int, int> cellCentre(int columns, int column, int row) {
        const int x = columns == 1 ? 317 : column == 1 ? 238 : 397;
        // Rows and columns count from 1. Row 12 of the second of two columns is at x 397, y 80 +
        // 11 * 10 = 190.
        const int y = (columns == 1 ? 139 : 80) + (row - 1) * 10;
        return {x, y};
    }
    // Searches all logged draws of the text, so one at the right place is enough even if the text
    // was also drawn elsewhere.
    static bool drawnAt(const std::string& text, std::pair<int, int> at) {
        for (const auto& e : headless::findText(text))
            if (e.x == at.first && e.y == at.second) return true;
        return false;
    }

    std::optional<tests::TemporaryDirectory> temporary;
    fs::path dir;
};

// Needs no screen or directory, hence no fixture. The cases fix these rules: letter case is
// ignored, ? stands for exactly one character, *.* also takes names without a dot, abc.* takes
// plain abc, and a blank or empty mask does not match a name.
TEST(MaskTest, MatchesLikeTheOldSystem) {
    struct Case {
        const char* mask;
        const char* name;
        bool matches;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"*.dat", "RUN1.DAT", true},  {"*.dat", "run1.dat", true},   {"*.DAT", "Run1.Dat", true},
        {"*.dat", "data", false},     {"*.dat", "a.dat.bak", false}, {"*.*", "Notes", true},
        {"*.*", "a.b.c", true},       {"*.*", "..", true},           {"*.dat", "..", false},
        {"run?.dat", "RUN7.DAT", true}, {"run?.dat", "run10.dat", false}, {"r*1*", "run1.dat", true},
        {"abc.*", "ABC", true},       {"abc.*", "abcd", false},      {"new.dat", "new.dat", true},
        {" ", "a", false},            {"", "a", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " / " + c.name);
        EXPECT_EQ(analysis::maskMatches(c.mask, c.name), c.matches);
    }
}

TEST_F(FileDialogTest, OneColumnFor24Entries) {
    makeNumberedFiles(23);
    // 23 files and the new-name cell. The mask *.dat does not match "..", so there is no way-up
    // entry to count.
    ASSERT_EQ(analysis::listDirectory("*.dat"), 24);
    // The bar starts on cell 0, so 23 steps down reach the last row, index 23. LEFT has no other
    // column to go to and must leave it there.
    pushRepeated(bios::KEY_DOWN, 23);
    headless::pushKeys({bios::KEY_LEFT, bios::KEY_ENTER});
    EXPECT_EQ(analysis::runFileMenu(24, "r"), 23);
    EXPECT_TRUE(drawnAt("f23.dat", cellCentre(1, 1, 24)));
    EXPECT_TRUE(drawnAt(" ", cellCentre(1, 1, 1)));
}

TEST_F(FileDialogTest, TwoColumnsOf13RepeatTheNewNameCell) {
    makeNumberedFiles(24);
    ASSERT_EQ(analysis::listDirectory("*.dat"), 25);
    // Each column has 13 rows, so RIGHT from index 0 lands on index 13, the top of the second
    // column.
    headless::pushKeys({bios::KEY_RIGHT, bios::KEY_ENTER});
    EXPECT_EQ(analysis::runFileMenu(25, "r"), 13);
    EXPECT_TRUE(drawnAt("f13.dat", cellCentre(2, 2, 1)));
    // Index 24 is row 24 - 13 + 1 = 12 of the second column. 25 entries leave one of the 26 cells
    // over, and that one repeats the new-name cell.
    EXPECT_TRUE(drawnAt("f24.dat", cellCentre(2, 2, 12)));
    EXPECT_TRUE(drawnAt(" ", cellCentre(2, 2, 13)));

    // A name typed into the repeat slot is the new name.
    headless::pushKeys({bios::KEY_RIGHT, bios::KEY_UP});
    headless::typeText("new.dat");
    // The first ENTER ends the typing, the second chooses the cell.
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER});
    // The repeat slot reports index 0, not 25, so callers find the typed name in one place.
    EXPECT_EQ(analysis::runFileMenu(25, "r"), 0);
    EXPECT_STREQ(analysis::dirEntries[0].name.data(), "new.dat");
}

// A list cut at 48 says so above its title; the ways to elsewhere, ".." and the directories,
// keep their places, and the files are cut.
TEST_F(FileDialogTest, AtMost48EntriesInTwoColumnsOf25AndASignOfTheRest) {
    makeNumberedFiles(60);
    fs::create_directory("zdir");
    ASSERT_EQ(analysis::listDirectory("*.*"), 49);
    EXPECT_EQ(analysis::entriesLeftOut, 14);
    const std::vector<std::string> texts = cellTexts(49);
    EXPECT_EQ(texts[1], "f01.dat");
    EXPECT_EQ(texts[46], "f46.dat");
    EXPECT_EQ(texts[47], "zdir\\");
    EXPECT_EQ(texts[48], "..\\");
    headless::pushKeys({bios::KEY_UP, bios::KEY_LEFT, bios::KEY_ENTER});
    EXPECT_EQ(analysis::runFileMenu(49, "r"), 0);
    EXPECT_TRUE(drawnAt("..\\", cellCentre(2, 2, 24)));
    // The title of two columns is at y 59 and 15 high: the sign is a panel as high right above it.
    EXPECT_TRUE(drawnAt("Есть еще файлы: уточните маску", {318, 50}));

    // A list that fits has no sign.
    ASSERT_EQ(analysis::listDirectory("f0*.dat"), 10);
    EXPECT_EQ(analysis::entriesLeftOut, 0);
    headless::clearLogs();
    headless::pushKey(bios::KEY_ESC);
    EXPECT_EQ(analysis::runFileMenu(10, "r"), -1);
    EXPECT_TRUE(headless::findText("Есть еще файлы: уточните маску").empty());
}

TEST_F(FileDialogTest, FilesThenDirectoriesInNameOrderAndTheWayUpLast) {
    for (const char* name : {"b.dat", "A.dat", "Notes", ".hidden"}) makeFile(name);
    for (const char* name : {"zeta", "Alpha", ".git"}) fs::create_directory(name);
    fs::create_symlink("missing", "broken");
    // The new-name cell, three files, two directories and the way up. Names that begin with a dot
    // and the dangling link are left out.
    ASSERT_EQ(analysis::listDirectory("*.*"), 7);
    EXPECT_EQ(cellTexts(7), (std::vector<std::string>{" ", "A.dat", "b.dat", "Notes", "Alpha\\", "zeta\\", "..\\"}));
    EXPECT_EQ(analysis::listDirectory("*.dat"), 3);

    // The *.dat listing replaced the shared arrays, so the full list has to be made again before
    // the menu shows it.
    ASSERT_EQ(analysis::listDirectory("*.*"), 7);
    headless::clearLogs();
    // UP from the first cell wraps to the last one, the way up, which brings up its hint.
    headless::pushKeys({bios::KEY_UP, bios::KEY_ESC});
    EXPECT_EQ(analysis::runFileMenu(7, "r"), -1);
    EXPECT_EQ(headless::findText("<ENTER> - выбоp директории на уровень выше").size(), 1u);
    EXPECT_EQ(headless::findText("Укажите имя файла для чтения").size(), 1u);
    EXPECT_EQ(headless::findText("Набоp нового имени для файла (если *.*, то вызываются все файлы директории)").size(),
              1u);
}

TEST_F(FileDialogTest, ChosenDirectoryBecomesTheCurrentOneAndDotDotGoesBack) {
    fs::create_directory("sub");
    makeFile("sub/inner.dat", "x");
    // Works on a copy, so the shared mask stays as it is. The mask has to be *.* for directories
    // and the way up to be listed.
    analysis::FileMask mask = analysis::dataFileMask;
    std::strcpy(mask.data(), "*.*");
    // List: new name, sub\, ..\ ; in sub: new name, inner.dat, ..\ .
    headless::pushKeys({bios::KEY_DOWN, bios::KEY_ENTER, bios::KEY_DOWN, bios::KEY_DOWN, bios::KEY_ENTER});
    headless::pushKeys({bios::KEY_UP, bios::KEY_ENTER});  // back in the first directory: one more up
    headless::pushKey(bios::KEY_ESC);
    // One call walks through all three directories, since choosing a directory lists it and shows
    // the menu again: down into sub, back up, then up to the parent, where ESC ends it.
    const analysis::ChosenFile chosen = analysis::chooseAndOpenFile(mask, "r");
    EXPECT_EQ(chosen.stream, nullptr);
    EXPECT_EQ(fs::current_path(), fs::canonical(dir).parent_path());
    EXPECT_EQ(headless::findText("<ENTER> - выбоp данной директории").size(), 1u);
    // The dialog changed the directory of the whole process, so the test returns to its own before
    // teardown.
    fs::current_path(dir);
}

TEST_F(FileDialogTest, TheWayUpEndsAtTheTopDirectory) {
    fs::create_directory("sub");
    // In the top directory itself the way up is missing, while one level below it is offered
    // again.
    analysis::setTopDirectory(dir.string());
    ASSERT_EQ(analysis::listDirectory("*.*"), 2);
    EXPECT_EQ(cellTexts(2), (std::vector<std::string>{" ", "sub\\"}));
    fs::current_path("sub");
    ASSERT_EQ(analysis::listDirectory("*.*"), 2);
    EXPECT_EQ(cellTexts(2), (std::vector<std::string>{" ", "..\\"}));
    fs::current_path(dir);
}

// A folder whose own name the mask matches (the autosave's history.dat with "*.dat") offers the
// way back up with that mask; another folder does so with "*.*" only, as on the old system.
TEST_F(FileDialogTest, AFolderTheMaskLetsYouIntoLetsYouOut) {
    for (const char* name : {"history.dat", "sub"}) {
        SCOPED_TRACE(name);
        fs::create_directory(name);
        fs::current_path(name);
        makeFile("0104-153012.dat");
        const bool matches = std::string(name).ends_with(".dat");
        ASSERT_EQ(analysis::listDirectory("*.dat"), matches ? 3 : 2);
        if (matches) {
            EXPECT_EQ(cellTexts(3)[2], "..\\");
        }
        EXPECT_EQ(analysis::listDirectory("*.*"), 3);
        fs::current_path(dir);
    }
}

TEST_F(FileDialogTest, StarDotStarListsEverythingAndStaysTheMask) {
    makeFile("a.dat");
    makeFile("Notes");
    fs::create_directory("sub");
    headless::typeText("*.*");
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER});
    // The typed *.* became the mask and the list was made anew: new name, a.dat, Notes, sub, way
    // up.
    headless::pushKeys({bios::KEY_DOWN, bios::KEY_DOWN, bios::KEY_ENTER});  // Notes, the second file
    const analysis::ChosenFile chosen = analysis::chooseAndOpenFile(analysis::dataFileMask, "w");
    ASSERT_TRUE(chosen.chosen());
    EXPECT_EQ(chosen.name, "Notes");
    EXPECT_STREQ(analysis::dataFileMask.data(), "*.*");
    EXPECT_FALSE(fs::exists("*.*"));
}

// Choosing a name to write touches nothing: the save makes the file appear whole or not at all.
TEST_F(FileDialogTest, NamesChosenInModeWAreLeftAsTheyAre) {
    makeFile("old.dat", "earlier results");
    headless::typeText("new.dat");
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER});
    analysis::ChosenFile chosen = analysis::chooseAndOpenFile(analysis::dataFileMask, "w");
    // In mode "w" the stream stays null even on success, so chosen() is what tells a choice from
    // ESC.
    ASSERT_TRUE(chosen.chosen());
    EXPECT_TRUE(chosen.isNew);
    EXPECT_EQ(chosen.name, "new.dat");
    EXPECT_EQ(chosen.stream, nullptr);
    EXPECT_FALSE(fs::exists("new.dat"));
    EXPECT_STREQ(analysis::dataFileMask.data(), "*.dat");

    // new.dat was never created, so old.dat is still the first file, one step down.
    headless::pushKeys({bios::KEY_DOWN, bios::KEY_ENTER});  // old.dat
    chosen = analysis::chooseAndOpenFile(analysis::dataFileMask, "w");
    ASSERT_TRUE(chosen.chosen());
    EXPECT_FALSE(chosen.isNew);
    EXPECT_EQ(chosen.name, "old.dat");
    EXPECT_EQ(contents("old.dat"), "earlier results");
}

TEST_F(FileDialogTest, NameThatCannotBeOpenedBecomesTheMask) {
    // One level down, so that the level above is the test's own.
    fs::create_directory("sub");
    fs::current_path("sub");
    makeFile("a.dat");
    headless::typeText("none.dat");
    // The refused name becomes the mask and the menu comes back, so one more key, ESC, is needed
    // to leave it.
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ESC});
    EXPECT_EQ(analysis::chooseAndOpenFile(analysis::dataFileMask, "r").stream, nullptr);
    EXPECT_STREQ(analysis::dataFileMask.data(), "none.dat");
    // Only the new-name cell is left, as no file matches none.dat.
    EXPECT_EQ(analysis::listDirectory(analysis::dataFileMask.data()), 1);
    EXPECT_FALSE(fs::exists("none.dat"));

    // The untouched cell's blank is no name either; a typed name never leaves the directory.
    headless::pushKeys({bios::KEY_ENTER});
    headless::typeText("../up.dat");
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ESC});
    EXPECT_EQ(analysis::chooseAndOpenFile(analysis::dataFileMask, "w").stream, nullptr);
    EXPECT_STREQ(analysis::dataFileMask.data(), "../up.dat");
    EXPECT_FALSE(fs::exists("../up.dat"));
    EXPECT_FALSE(fs::exists(" "));
}

TEST_F(FileDialogTest, MixedCaseLongAndForeignNamesAreListedAndOpenByTheirRealNames) {
    const std::string longName = "measurement_of_chain_one.dat";
    const std::string cyrillic = "данные.dat";       // UTF-8 on disk
    const std::string foreign = "\xE6\xB8\xAC.dat";  // a CJK letter: not in the code page
    const std::string broken = "\xFF\xFE.dat";       // not UTF-8 at all
    // Each file holds its own name, so the line read back proves which file was opened.
    for (const std::string& name : {std::string("RUN1.DAT"), longName, cyrillic, foreign, broken}) makeFile(name, name);
    ASSERT_EQ(analysis::listDirectory("*.dat"), 6);
    const std::vector<std::string> texts = cellTexts(6);
    // A long name is cut to 11 characters and a tilde.
    EXPECT_EQ(texts[1], "measurement~");
    EXPECT_EQ(texts[2], "RUN1.DAT");
    EXPECT_EQ(cp866::toUtf8(texts[3]), cyrillic);
    // The three bytes of one foreign letter give one question mark, while in the next name each
    // invalid byte gives its own.
    EXPECT_EQ(texts[4], "?.dat");
    EXPECT_EQ(texts[5], "??.dat");

    for (int index : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(index);
        pushRepeated(bios::KEY_DOWN, index);
        headless::pushKey(bios::KEY_ENTER);
        const analysis::ChosenFile chosen = analysis::chooseAndOpenFile(analysis::dataFileMask, "r");
        ASSERT_NE(chosen.stream, nullptr);
        char line[64] = {};
        ASSERT_NE(std::fgets(line, sizeof line, chosen.stream.get()), nullptr);
        // The name must be the real one on disk, not the cell's text: "?.dat" or "measurement~"
        // would not open anything.
        EXPECT_EQ(std::string(line), chosen.name);
    }
}

TEST_F(FileDialogTest, UnreadableLongNameBecomesAMaskThatStillListsIt) {
    const std::string longName = "measurement_of_chain_one.dat";
    fs::create_directory(longName);
    makeFile("other.dat");
    headless::typeText("*.*");
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER, bios::KEY_ESC});
    EXPECT_EQ(analysis::chooseAndOpenFile(analysis::dataFileMask, "r").stream, nullptr);
    ASSERT_EQ(analysis::listDirectory("*.*"), 4);
    // Directories follow files, so it stands after other.dat. The backslash is added after the cut
    // and survives it.
    EXPECT_EQ(analysis::entryTexts[2].data(), std::string("measurement~\\"));
}

TEST_F(FileDialogTest, FieldLengthIsPutBack) {
    makeFile("a.dat");
    ASSERT_EQ(ui::fieldLength, 7);
    headless::pushKeys({bios::KEY_ESC});
    EXPECT_EQ(analysis::chooseAndOpenFile(analysis::dataFileMask, "r").stream, nullptr);
    EXPECT_EQ(ui::fieldLength, 7);
    // While the dialog runs the new-name cell takes 14 characters.
    headless::typeText("abcdefghijklmno");
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_ESC});
    EXPECT_EQ(analysis::runFileMenu(analysis::listDirectory("*.dat"), "w"), -1);
    // The field holds 14 characters, and the fifteenth, o, wraps round and overwrites the first.
    // The typed text stays in the cell although ESC left the menu.
    EXPECT_STREQ(analysis::entryTexts[0].data(), "obcdefghijklmn");
    EXPECT_EQ(ui::fieldLength, 7);
    EXPECT_EQ(headless::findText("Укажите имя файла для записи").size(), 1u);
}

TEST_F(FileDialogTest, MenuThatCannotBeHadIsLikeEsc) {
    headless::Options tight;
    // Too little memory for the menu, so the dialog has to give up without waiting for a key, and
    // still put back the field length and keep the mask.
    tight.farHeapLimitBytes = 16;
    startScreen(tight);
    makeFile("a.dat");
    EXPECT_EQ(analysis::chooseAndOpenFile(analysis::dataFileMask, "w").stream, nullptr);
    EXPECT_EQ(ui::fieldLength, 7);
    EXPECT_STREQ(analysis::dataFileMask.data(), "*.dat");
}

}  // namespace
