// Text metrics, justification and glyph coverage of both fonts.
#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "i18n/fixture_catalogues.h"
#include "platform/cp866.h"
#include "platform/lang.h"
#include "platform/lang_catalogue.h"
#include "support/headless_test.h"

namespace {

// Every test here begins with graphics already started. A test that needs a second blank screen
// repeats headless::install and startGraphics itself, then sets its text style again.
class Text : public tests::HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        tests::startGraphics();
    }
};

// Edges are inclusive, so a width is right - left + 1. The defaults are inside out: the first lit
// pixel replaces all four through min and max, and a box that met no pixel keeps right at -1,
// which is what empty() tests. The 10000 must stay above any screen coordinate.
struct Box {
    int left = 10000, top = 10000, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

// Scans the whole screen for any colour but 0, so the box covers everything drawn since the screen
// was last blank. Tests that measure a second drawing restart the graphics first, or the two boxes
// would merge.
Box litBox() {
    Box b;
    for (int y = 0; y <= bgi::getmaxy(); ++y)
        for (int x = 0; x <= bgi::getmaxx(); ++x)
            if (headless::pixel(x, y) != 0) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

TEST_F(Text, DefaultFontCellIsEightTimesTheSize) {
    for (int size = 1; size <= 10; ++size) {
        bgi::settextstyle(bgi::DEFAULT_FONT, bgi::HORIZ_DIR, size);
        EXPECT_EQ(bgi::textwidth("H"), 8 * size);
        EXPECT_EQ(bgi::textheight("H"), 8 * size);
        EXPECT_EQ(bgi::textwidth("0"), 8 * size);
        // Five characters of 8 pixels each: the advance is the same for every letter, with no
        // extra gap between them.
        EXPECT_EQ(bgi::textwidth("Hello"), 40 * size);
    }
}

TEST_F(Text, SmallFontGrowsWithTheSize) {
    bgi::settextstyle(bgi::SMALL_FONT, bgi::HORIZ_DIR, 4);
    EXPECT_GE(bgi::textheight("M"), 6);
    EXPECT_LE(bgi::textheight("M"), 7);
    // Starting from zero makes the first pass check that size 1 has a positive width and height;
    // after that each size must be strictly larger than the one before, so two sizes may not round
    // to the same cell.
    int lastWidth = 0;
    int lastHeight = 0;
    for (int size = 1; size <= 11; ++size) {
        bgi::settextstyle(bgi::SMALL_FONT, bgi::HORIZ_DIR, size);
        const int w = bgi::textwidth("M");
        const int h = bgi::textheight("M");
        RecordProperty("M_size_" + std::to_string(size), std::to_string(w) + "x" + std::to_string(h));
        EXPECT_GT(w, lastWidth) << "size " << size;
        EXPECT_GT(h, lastHeight) << "size " << size;
        lastWidth = w;
        lastHeight = h;
    }
    // Proportional: "i" is narrower than "M".
    EXPECT_LT(bgi::textwidth("i"), bgi::textwidth("M"));
}

// The character cell of every layout is "M" at the start-up size (CGA 4, EGA 5, VGA 6), and the
// university name grows to size 11.
TEST_F(Text, SmallFontCellOfTheStartUpSizes) {
    struct Case {
        int size, width, height;
    };
    for (const Case c : {Case{4, 8, 7}, Case{5, 10, 8}, Case{6, 12, 10}, Case{11, 22, 19}}) {
        bgi::settextstyle(bgi::SMALL_FONT, bgi::HORIZ_DIR, c.size);
        EXPECT_EQ(bgi::textwidth("M"), c.width) << "size " << c.size;
        EXPECT_EQ(bgi::textheight("M"), c.height) << "size " << c.size;
    }
}

// The Latin letters that stand in Russian words for Cyrillic ones ("Госудаpственный", "Hет")
// look exactly like them in the stroked font: same strokes, same advance.
TEST_F(Text, SmallFontLookAlikesMatchTheCyrillicLetters) {
    // Returns every pixel of a fresh screen, row by row, so equality covers position as well as
    // shape. A look-alike with a different advance would shift the letters after it and fail the
    // comparison.
    const auto drawn = [](const std::string& text, int size) {
        headless::install();
        tests::startGraphics();
        bgi::settextstyle(bgi::SMALL_FONT, bgi::HORIZ_DIR, size);
        bgi::outtextxy(10, 50, text.c_str());
        std::vector<int> pixels;
        for (int y = 0; y <= bgi::getmaxy(); ++y)
            for (int x = 0; x <= bgi::getmaxx(); ++x) pixels.push_back(headless::pixel(x, y));
        return pixels;
    };
    for (const auto& [latin, cyrillic] : {std::pair{"Госудаpственный", "Государственный"}, std::pair{"Hет", "Нет"}})
        for (int size : {4, 6, 11}) {
            SCOPED_TRACE(testing::Message() << latin << " at size " << size);
            EXPECT_TRUE(drawn(cp866::fromUtf8(latin), size) == drawn(cp866::fromUtf8(cyrillic), size));
        }
}

TEST_F(Text, DrawnTextFillsItsMeasuredBox) {
    // "H" has ink up to the edges of its cell in the bitmap font except a one-pixel margin.
    bgi::settextstyle(bgi::DEFAULT_FONT, bgi::HORIZ_DIR, 2);
    bgi::outtextxy(100, 50, "H");
    const Box b = litBox();
    EXPECT_GE(b.left, 100);
    EXPECT_GE(b.top, 50);
    // At size 2 the cell is 16 pixels square and covers 100 to 115 across and 50 to 65 down; the
    // box edges are inclusive, hence strictly less than 116 and 66.
    EXPECT_LT(b.right, 100 + 16);
    EXPECT_LT(b.bottom, 50 + 16);
    EXPECT_EQ(headless::textLog().size(), 1u);
    EXPECT_EQ(headless::textLog()[0].text, "H");
}

// The given point is itself a pixel of the text. With right justification the 32 pixel wide cell
// ends on column 200, so it starts at 200 - 32 + 1 = 169; bottom justification gives 100 - 16 + 1
// = 85 in the same way. Centring subtracts half the size: 200 - 16 = 184 and 100 - 8 = 92.
TEST_F(Text, JustificationPlacesTheBox) {
    struct Case {
        int horizontal, vertical;
        int expectLeft, expectTop;  // of the 32x16 cell of "AB" at size 2 drawn at (200, 100)
    };
    // clang-format off
    const Case cases[] = {
        {bgi::LEFT_TEXT, bgi::TOP_TEXT, 200, 100},     {bgi::CENTER_TEXT, bgi::TOP_TEXT, 184, 100},
        {bgi::RIGHT_TEXT, bgi::TOP_TEXT, 169, 100},    {bgi::LEFT_TEXT, bgi::CENTER_TEXT, 200, 92},
        {bgi::LEFT_TEXT, bgi::BOTTOM_TEXT, 200, 85},   {bgi::CENTER_TEXT, bgi::CENTER_TEXT, 184, 92},
        {bgi::RIGHT_TEXT, bgi::BOTTOM_TEXT, 169, 85},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "justify " << c.horizontal << "," << c.vertical);
        headless::install();
        tests::startGraphics();
        bgi::settextstyle(bgi::DEFAULT_FONT, bgi::HORIZ_DIR, 2);
        bgi::settextjustify(c.horizontal, c.vertical);
        // A full block shows the whole cell.
        const char block[] = {static_cast<char>(0xDB), static_cast<char>(0xDB), 0};
        bgi::outtextxy(200, 100, block);
        const Box b = litBox();
        EXPECT_EQ(b.left, c.expectLeft);
        EXPECT_EQ(b.top, c.expectTop);
        EXPECT_EQ(b.right - b.left + 1, 32);
        EXPECT_EQ(b.bottom - b.top + 1, 16);
    }
}

TEST_F(Text, PointsFarOffTheScreenDrawNothing) {
    // Solid blocks light their whole cell, so even a sliver wrapped onto the screen would show.
    // The casts are needed because 0xDB does not fit a signed char inside braces.
    const char block[] = {static_cast<char>(0xDB), static_cast<char>(0xDB), 0};
    for (int font : {bgi::DEFAULT_FONT, bgi::SMALL_FONT})
        for (int direction : {bgi::HORIZ_DIR, bgi::VERT_DIR})
            for (int justify : {bgi::LEFT_TEXT, bgi::RIGHT_TEXT}) {
                bgi::settextstyle(font, direction, 4);
                bgi::settextjustify(justify, justify);
                // At the ends of the int range, adding or subtracting the text's size in plain int
                // would overflow. The two calls swap the extremes so that each axis meets both.
                bgi::outtextxy(INT_MAX, INT_MIN, block);
                bgi::outtextxy(INT_MIN, INT_MAX, block);
            }
    // One check serves all sixteen draws, since the screen is not cleared between them.
    EXPECT_TRUE(litBox().empty());
}

TEST_F(Text, SmallFontJustificationCentresTheText) {
    bgi::settextstyle(bgi::SMALL_FONT, bgi::HORIZ_DIR, 6);
    bgi::settextjustify(bgi::CENTER_TEXT, bgi::CENTER_TEXT);
    bgi::outtextxy(320, 240, "HHHH");
    const Box b = litBox();
    const int w = bgi::textwidth("HHHH");
    const int h = bgi::textheight("HHHH");
    EXPECT_NEAR((b.left + b.right) / 2, 320, 2);
    EXPECT_NEAR((b.top + b.bottom) / 2, 240, 2);
    // The box measures ink while textwidth measures advances, which include the space beside the
    // strokes, so the tolerance grows with the width: a w of 48 would allow 8 pixels.
    EXPECT_NEAR(b.right - b.left + 1, w, w / 8 + 2);
    EXPECT_NEAR(b.bottom - b.top + 1, h, 2);
}

TEST_F(Text, VerticalTextReadsUpwards) {
    bgi::settextstyle(bgi::DEFAULT_FONT, bgi::VERT_DIR, 1);
    const char block[] = {static_cast<char>(0xDB), static_cast<char>(0xDB), static_cast<char>(0xDB), 0};
    bgi::outtextxy(100, 100, block);
    const Box b = litBox();
    EXPECT_EQ(b.right - b.left + 1, 8);
    EXPECT_EQ(b.bottom - b.top + 1, 24);
    // The first character is at the bottom.
    headless::install();
    tests::startGraphics();
    bgi::settextstyle(bgi::DEFAULT_FONT, bgi::VERT_DIR, 1);
    const char mixed[] = {static_cast<char>(0xDB), ' ', 0};
    bgi::outtextxy(100, 100, mixed);
    const Box m = litBox();
    // The two cells cover rows 100 to 115. The block comes first and fills the lower one, 108 to
    // 115; the space leaves 100 to 107 dark.
    EXPECT_EQ(m.top, 108);
    EXPECT_EQ(m.bottom, 115);
}

// Letters by their Unicode blocks: Latin (without × and ÷), Latin Extended-A, ƒ, Cyrillic.
bool isLetter(char32_t c) {
    // The three single values below 0xC0 are the ordinal signs and the micro sign, which Unicode
    // also counts as letters.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 0xAA || c == 0xB5 || c == 0xBA ||
           (c >= 0xC0 && c <= 0x17F && c != 0xD7 && c != 0xF7) || c == 0x192 || (c >= 0x400 && c <= 0x4FF);
}

// Every letter of every language's code page, the tests' partial catalogue's too, is drawn with
// ink and width in both fonts.
TEST_F(Text, EveryLetterOfEachLanguagesCodePageHasAGlyphInBothFonts) {
    std::vector<const lang::catalogue::Language*> languages;
    for (std::size_t l = 0; l < lang::catalogue::LANGUAGE_COUNT; ++l)
        languages.push_back(&lang::catalogue::LANGUAGES[l]);
    for (std::size_t l = 0; l < lang::catalogue::FIXTURE_LANGUAGE_COUNT; ++l)
        languages.push_back(&lang::catalogue::FIXTURE_LANGUAGES[l]);
    std::set<std::string> pages;
    for (const lang::catalogue::Language* language : languages) {
        // Must come before toUnicode, which is given just the byte and so depends on the language
        // selected.
        lang::catalogue::selectLanguage(*language);
        // A set, so languages sharing a code page count once in the check at the end.
        pages.insert(language->codePage);
        int letters = 0;
        // Starts at "A", below which ASCII has no letters. The counter is an int because an
        // unsigned char could never exceed 0xFF and the loop would not end.
        for (int byte = 0x41; byte <= 0xFF; ++byte) {
            const char32_t c = lang::toUnicode(static_cast<unsigned char>(byte));
            if (!isLetter(c)) continue;
            ++letters;
            for (int font : {bgi::DEFAULT_FONT, bgi::SMALL_FONT}) {
                SCOPED_TRACE(testing::Message() << language->code << " " << language->codePage << " byte " << std::hex
                                                << byte << " U+" << static_cast<unsigned>(c) << " font " << font);
                // A blank screen for each glyph; otherwise ink from the previous letter would hide
                // a missing one.
                headless::install();
                tests::startGraphics();
                bgi::settextstyle(font, bgi::HORIZ_DIR, font == bgi::DEFAULT_FONT ? 1 : 6);
                const char text[] = {static_cast<char>(byte), 0};
                EXPECT_GT(bgi::textwidth(text), 0);
                bgi::outtextxy(50, 50, text);
                EXPECT_FALSE(litBox().empty());
            }
        }
        // Both cases of 26 Latin and 33 Russian letters, Ё included: 52 + 66 = 118. This also
        // keeps the test from passing when the mapping yields few letters and the loop skips
        // nearly every byte.
        EXPECT_GE(letters, 52 + 66) << language->code;  // the Latin and the Russian letters at least
    }
    // The selection outlives the loop, so it is set to Russian instead of being left on the last
    // fixture language.
    lang::select("ru");
    // Russian and English (CP866), Ukrainian (CP1125), the partial German (CP850).
    EXPECT_GE(pages.size(), 2u);
}

TEST_F(Text, DiaeresisSetsYoApartFromYe) {
    bgi::settextstyle(bgi::SMALL_FONT, bgi::HORIZ_DIR, 8);
    bgi::outtextxy(50, 50, "Е"_cp866);
    const Box e = litBox();
    headless::install();
    tests::startGraphics();
    bgi::settextstyle(bgi::SMALL_FONT, bgi::HORIZ_DIR, 8);
    bgi::outtextxy(50, 50, "Ё"_cp866);
    // Rows count downwards, so a smaller top means ink higher up: the dots rise above the plain
    // letter's top.
    EXPECT_LT(litBox().top, e.top);
}

TEST_F(Text, LogRecordsScreenPositionAndStyle) {
    bgi::setviewport(10, 20, 300, 300, 1);
    bgi::setcolor(bgi::YELLOW);
    bgi::settextstyle(bgi::SMALL_FONT, bgi::HORIZ_DIR, 5);
    bgi::settextjustify(bgi::CENTER_TEXT, bgi::TOP_TEXT);
    bgi::outtextxy(5, 6, "Экспеpимент"_cp866);
    const auto found = headless::findText("Экспеpимент");
    ASSERT_EQ(found.size(), 1u);
    // The log holds screen coordinates, the viewport's corner plus the point given: 10 + 5 = 15
    // and 20 + 6 = 26. Centring does not move x, so it is the anchor and not the left edge of the
    // text.
    EXPECT_EQ(found[0].x, 15);
    EXPECT_EQ(found[0].y, 26);
    EXPECT_EQ(found[0].colour, bgi::YELLOW);
    EXPECT_EQ(found[0].font, bgi::SMALL_FONT);
    EXPECT_EQ(found[0].size, 5);
    EXPECT_EQ(found[0].horizontal, bgi::CENTER_TEXT);
}

}  // namespace

namespace {

// Leaves graphics to the test, which starts them anew for each letter.
class SmallLetters : public tests::HeadlessTest {};

// Small letters of the stroked font stay below the capitals' height.
TEST_F(SmallLetters, AreLowerThanCapitals) {
    for (const char* pair : {"Ээ", "Аа", "Яя", "Ёё"}) {
        int tops[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            headless::install();
            tests::startGraphics();
            bgi::settextstyle(bgi::SMALL_FONT, bgi::HORIZ_DIR, 8);
            // Converted before it is cut: in CP866 a letter is one byte, so substr at i takes the
            // capital and then the small letter. In UTF-8 each takes two bytes and the cut would
            // split them.
            const std::string text = cp866::fromUtf8(pair);
            bgi::outtextxy(50, 50, text.substr(static_cast<std::size_t>(i), 1).c_str());
            tops[i] = litBox().top;
        }
        // The small letter must begin at least three rows lower: a capital whose top is at 50
        // needs a small one at 53 or below.
        EXPECT_LT(tops[0] + 2, tops[1]) << pair;
    }
}

}  // namespace
