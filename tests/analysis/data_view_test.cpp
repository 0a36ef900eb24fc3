// The data view: paging through the table, the delete and change-chain dialogs, cut cell texts.
#include "analysis/data_view.h"

#include <string>
#include <vector>

#include "analysis/analysis_screen.h"
#include "analysis_fixture.h"

namespace {

using bios::KEY_DEL;
using bios::KEY_ENTER;
using bios::KEY_ESC;
using bios::KEY_INS;
using bios::KEY_LEFT;
using bios::KEY_RIGHT;
using bios::KEY_SPACE;

constexpr auto NO_SUCH_NUMBER = "Нет такого номера !!!";

class DataViewTest : public analysis_test::AnalysisTest {
protected:
    // Centre of the record cell in screen column (0..9) and row (0..21), as drawPanel places its caption.
    static std::pair<int, int> cellCentre(int column, int row) {
        const ui::ScreenMetrics& s = ui::screen;
        const int width = s.width / 10;
        const int top = s.height / 10 + 2 * s.charHeight + row * s.charHeight;
        return {1 + column * width + width / 2, top + s.charHeight / 2};
    }
    static bool recordShownAt(int number, int block, int row) {
        const auto [x, y] = cellCentre(block * 5, row);
        return drawnAt(std::to_string(number), x, y);
    }
    // The number of header blocks drawn: each block has two "Номер" headers.
    static std::size_t headerBlocksDrawn() { return timesDrawn("Номер") / 2; }
};

TEST_F(DataViewTest, PagesMoveByOneBlockWhileRecordsRemainBeyondThePage) {
    struct Case {
        int records;
        std::vector<uint16_t> keys;
        int16_t pageStart;
        std::size_t headerBlocks;  // drawn in all: a refused step draws nothing
        int firstOfBlock1;         // record number in row 0 of block 1 on the last page
        int firstOfBlock2;         // and of block 2, 0 for none
    };
    const std::vector<Case> cases = {
        {22, {KEY_RIGHT}, 0, 1, 1, 0},
        {23, {KEY_RIGHT}, 0, 2, 1, 23},
        {45, {KEY_RIGHT}, 22, 4, 23, 45},
        {45, {KEY_RIGHT, KEY_RIGHT}, 22, 4, 23, 45},
        {45, {KEY_RIGHT, KEY_LEFT}, 0, 6, 1, 23},
        {45, {KEY_LEFT}, 0, 2, 1, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.records) + " records, " + std::to_string(c.keys.size()) + " keys");
        startAfresh();
        recordNumbered(c.records);
        for (uint16_t key : c.keys) headless::pushKey(key);
        headless::pushKey(KEY_ESC);
        EXPECT_EQ(analysis::runAnalysis(), ui::HandlerResult::DONE);
        EXPECT_EQ(analysis::pageStart, c.pageStart);
        EXPECT_EQ(headerBlocksDrawn(), c.headerBlocks);
        EXPECT_TRUE(recordShownAt(c.firstOfBlock1, 0, 0));
        if (c.firstOfBlock2 != 0) {
            EXPECT_TRUE(recordShownAt(c.firstOfBlock2, 1, 0));
        } else {
            EXPECT_EQ(timesDrawn(std::to_string(c.records)), 1u);
        }
    }
    // Record 45 is the only row of the second block on the page from 22.
    EXPECT_FALSE(recordShownAt(44, 1, 1));
}

TEST_F(DataViewTest, DeletingOnTheSecondPageMayLeaveItEmptyUntilLeft) {
    recordNumbered(45);
    headless::pushKey(KEY_RIGHT);
    // Records 45 down to 23: the page from index 22 on has nothing left.
    for (int n = 45; n >= 23; --n) {
        headless::pushKey(KEY_DEL);
        typeNumber(std::to_string(n));
    }
    EXPECT_TRUE(tests::runUntilScriptEnds([] { analysis::runAnalysis(); }));
    EXPECT_EQ(results::resultsTable.resultCount, 22);
    EXPECT_EQ(analysis::pageStart, 22);
    // One header block, no rows: the second block's header cell and the first row are cleared.
    const ui::ScreenMetrics& s = ui::screen;
    const auto [x1, y1] = cellCentre(0, 0);
    EXPECT_EQ(headless::pixel(x1, y1 - 2), bgi::BLACK);
    EXPECT_EQ(headless::pixel(1 + 5 * (s.width / 10) + 3, s.height / 10 + 2), bgi::BLACK);
    EXPECT_EQ(headless::pixel(1 + 3, s.height / 10 + 2), bgi::DARKGRAY);
}

TEST_F(DataViewTest, TheDeleteDialogRejectsWhatIsNoRecordAndKeepsWhatWasTyped) {
    struct Case {
        const char* name;
        std::vector<std::string> typed;  // each followed by ENTER; "" is ENTER on the default
        int16_t lastDeleteNumber;
        int16_t resultCount;
        std::size_t rejections;
    };
    const std::vector<Case> cases = {
        {"zero", {"0"}, 0, 3, 1},
        {"too large, then the same default", {"99", ""}, 99, 3, 2},
        {"letters read as 0", {"ab"}, 0, 3, 1},
        {"a record", {"2"}, 2, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        record({{1, 100, 0.5f, 10}, {1, 200, 0.6f, 20}, {2, 300, 0.7f, 30}});
        headless::pushKey(KEY_DEL);
        for (const std::string& text : c.typed) {
            typeNumber(text);
            if (c.rejections > 0) headless::pushKey(KEY_SPACE);  // ends the notice
        }
        if (c.rejections > 0) headless::pushKey(KEY_ESC);  // leaves the dialog
        headless::pushKey(KEY_ESC);
        EXPECT_EQ(analysis::runAnalysis(), ui::HandlerResult::DONE);
        EXPECT_EQ(analysis::lastDeleteNumber, c.rejections > 0 ? -1 : c.lastDeleteNumber);
        EXPECT_EQ(results::resultsTable.resultCount, c.resultCount);
        EXPECT_EQ(timesDrawn(NO_SUCH_NUMBER), c.rejections);
    }
}

TEST_F(DataViewTest, EscOffersMinusOneAsTheNextDefaultWhichCancelsAgain) {
    record({{1, 100, 0.5f, 10}, {1, 200, 0.6f, 20}});
    headless::pushKeys({KEY_DEL, KEY_ESC, KEY_DEL, KEY_ENTER, KEY_ESC});
    EXPECT_EQ(analysis::runAnalysis(), ui::HandlerResult::DONE);
    EXPECT_EQ(analysis::lastDeleteNumber, -1);
    EXPECT_EQ(results::resultsTable.resultCount, 2);
    EXPECT_EQ(timesDrawn(NO_SUCH_NUMBER), 0u);
    // Neither cancelled dialog redrew the table.
    EXPECT_EQ(timesDrawn("Номер"), 2u);
}

TEST_F(DataViewTest, TheChangeDialogTakesOnlyChainsUpToTheLastOne) {
    record({{1, 100, 0.5f, 10}, {2, 200, 0.6f, 20}, {1, 300, 0.7f, 30}});
    // Record 3: chain 3 is refused, chain 2 taken; then record 1 and ESC at the chain step.
    headless::pushKey(KEY_INS);
    typeNumber("3");
    typeNumber("3");
    headless::pushKey(KEY_SPACE);
    typeNumber("2");
    headless::pushKeys({KEY_INS});
    typeNumber("1");
    headless::pushKeys({KEY_ESC, KEY_ESC});
    EXPECT_EQ(analysis::runAnalysis(), ui::HandlerResult::DONE);
    EXPECT_EQ(results::resultsTable.chainNumber[2], 2);
    EXPECT_EQ(results::resultsTable.chainNumber[0], 1);
    EXPECT_EQ(results::resultsTable.lastChainNumber, 2);
    EXPECT_EQ(timesDrawn(NO_SUCH_NUMBER), 1u);
    EXPECT_EQ(analysis::lastChangeRecord, 1);
    EXPECT_EQ(timesDrawn("Номер записи:  3"), 1u);
    EXPECT_EQ(timesDrawn("Номер записи:  1"), 1u);
}

// Values of an edited file can be wider than a cell: the cell shows their first 12 characters.
TEST_F(DataViewTest, ALongValueIsCutToTwelveCharacters) {
    record({{1, 123456789012345.0f, 1.0f, -1.0e20f}});
    headless::pushKey(KEY_ESC);
    EXPECT_EQ(analysis::runAnalysis(), ui::HandlerResult::DONE);
    EXPECT_EQ(timesDrawn("123456788103"), 1u);
    EXPECT_EQ(timesDrawn("-10000000200"), 1u);
    EXPECT_EQ(analysis::tableCellText.back(), '\0');
}

TEST_F(DataViewTest, AnEmptyTableFlashesTheNoticeAndReturnsOne) {
    headless::pushKey(KEY_SPACE);
    EXPECT_EQ(analysis::runAnalysis(), ui::HandlerResult::NOTHING_DONE);
    EXPECT_GE(timesDrawn("Hет данных !!!"), 1u);
    EXPECT_EQ(timesDrawn("Анализ pезультатов"), 0u);
}

}  // namespace
