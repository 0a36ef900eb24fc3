// A language's texts read from a file of their own (the web page fetches its language's): the
// program reads back what the catalogue compiler wrote, and refuses any other bytes, keeping the
// language it had.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "i18n/fixture_catalogues.h"
#include "platform/lang.h"
#include "platform/lang_catalogue.h"
#include "support/file_contents.h"

namespace {

using lang::catalogue::Entry;
using lang::catalogue::Language;

// Finds a fixture language by its code and returns the table's own element, not a copy, so tests
// can compare addresses to see which language is selected. An unknown code gives the first of the
// program's languages.
const Language& fixture(std::string_view code) {
    for (std::size_t i = 0; i < lang::catalogue::FIXTURE_LANGUAGE_COUNT; ++i)
        if (lang::catalogue::FIXTURE_LANGUAGES[i].code == code) return lang::catalogue::FIXTURE_LANGUAGES[i];
    return lang::catalogue::LANGUAGES[0];
}

// A view without a copy: the string has to live until the call that reads the span has returned.
std::span<const uint8_t> bytesOf(const std::string& data) {
    return {reinterpret_cast<const uint8_t*>(data.data()), data.size()};
}

// Appends the lowest size bytes of value, low byte first: 0x0102 in two bytes becomes 02 01.
void put(std::string& out, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A file as the compiler writes one (tools/i18n/compile_catalogues.py, ENTRIES_FORMAT).
struct Written {
    uint32_t key;
    std::string text;
};
// Layout: four magic bytes, the code's length and the code, the two entry counts, then the entries
// of both tables, screen texts first. Entries are written in the order given, so a test can
// produce keys that do not rise.
std::string fileOf(const std::string& code, const std::vector<Written>& screen, const std::vector<Written>& utf8) {
    std::string out = "RCAT";
    put(out, static_cast<uint32_t>(code.size()), 1);
    out += code;
    put(out, static_cast<uint32_t>(screen.size()), 4);
    put(out, static_cast<uint32_t>(utf8.size()), 4);
    for (const auto* table : {&screen, &utf8}) {
        for (const Written& entry : *table) {
            put(out, entry.key, 4);
            // The length stands before the text, and no terminating zero is written.
            put(out, static_cast<uint32_t>(entry.text.size()), 2);
            out += entry.text;
        }
    }
    return out;
}

class CatalogueFile : public testing::Test {
protected:
    // The selected language is shared by the whole program, so it is put back for whichever test
    // runs next.
    void TearDown() override { (void)lang::select("ru"); }
};

TEST_F(CatalogueFile, GivesTheLanguageEveryTextThatTheCompiledTableHas) {
    const Language& compiled = fixture("de");
    ASSERT_GT(compiled.screenCount, 0u);
    const std::string file = tests::contentOf(std::string(FIXTURE_CATALOGUE_DIR) + "/catalogue-de.bin");
    ASSERT_FALSE(file.empty());

    // Selected first, because a file is accepted only for the language in use.
    lang::catalogue::selectLanguage(compiled);
    ASSERT_TRUE(lang::loadCatalogue(bytesOf(file)));
    const Language& read = lang::catalogue::selectedLanguage();
    // The texts read stand in a Language of their own, so the comparisons below are not of the
    // compiled table with itself.
    EXPECT_NE(&read, &compiled);
    EXPECT_STREQ(read.code, "de");
    // The file layout has no field for this, so it has to be carried over from the language
    // selected before.
    EXPECT_EQ(read.high, compiled.high);
    ASSERT_EQ(read.screenCount, compiled.screenCount);
    ASSERT_EQ(read.utf8Count, compiled.utf8Count);
    for (std::size_t i = 0; i < compiled.screenCount; ++i) {
        EXPECT_EQ(read.screen[i].key, compiled.screen[i].key);
        // The second argument comes back when the key is missing, so "?" would reveal a text that
        // was not loaded.
        EXPECT_STREQ(lang::translated(compiled.screen[i].key, "?"), compiled.screen[i].text);
    }
    for (std::size_t i = 0; i < compiled.utf8Count; ++i) {
        EXPECT_EQ(read.utf8[i].key, compiled.utf8[i].key);
        EXPECT_STREQ(read.utf8[i].text, compiled.utf8[i].text);
    }
}

TEST_F(CatalogueFile, AFileReadAgainReplacesTheTextsOfTheLastOne) {
    lang::catalogue::selectLanguage(fixture("de"));
    // The file's bytes are a temporary that is gone after this statement; the texts looked up
    // later must be copies.
    ASSERT_TRUE(lang::loadCatalogue(bytesOf(fileOf("de", {{1, "eins"}, {7, "sieben"}}, {}))));
    EXPECT_STREQ(lang::translated(7, "?"), "sieben");
    ASSERT_TRUE(lang::loadCatalogue(bytesOf(fileOf("de", {{2, "zwei"}}, {{9, "neun"}}))));
    // Key 7 was in the first file only. The tables are replaced, not merged, so the caller's own
    // text comes back.
    EXPECT_STREQ(lang::translated(7, "source"), "source");
    EXPECT_STREQ(lang::translated(2, "?"), "zwei");
    EXPECT_EQ(lang::catalogue::selectedLanguage().utf8Count, 1u);
    EXPECT_STREQ(lang::catalogue::selectedLanguage().utf8[0].text, "neun");
}

TEST_F(CatalogueFile, BytesThatAreNotAFileOfTheLanguageAreRefusedAndTheLanguageStays) {
    const std::string good = fileOf("de", {{1, "eins"}, {7, "sieben"}}, {{3, "drei"}});
    std::string bigCount = good;
    // For "de" the counts start at offset 7: four magic bytes, one length byte and two letters.
    // The count of 2 becomes 127, far more than the remaining bytes can hold.
    bigCount[7] = '\x7F';  // the first count's low byte
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each row breaks one rule of the format. The text with a zero byte is built with its length
    // of 5, as the string would otherwise end at the zero.
    std::vector<Case> cases = {
        {"nothing", ""},
        {"another magic", "XCAT" + good.substr(4)},
        {"another language's", fileOf("en", {{1, "one"}}, {})},
        {"keys not rising", fileOf("de", {{7, "sieben"}, {1, "eins"}}, {})},
        {"a key twice", fileOf("de", {{7, "sieben"}, {7, "sieben"}}, {})},
        {"a zero byte in a text", fileOf("de", {{1, std::string("ei\0ns", 5)}}, {})},
        {"more entries than bytes", bigCount},
        {"a byte beyond its end", good + "x"},
    };
    // Cuts the good file at every length from 0 to one byte short, so the end falls inside each
    // field once.
    for (std::size_t size = 0; size < good.size(); ++size) cases.push_back({"cut short", good.substr(0, size)});

    const Language& before = fixture("de");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " (" << c.bytes.size() << " bytes)");
        // Selected anew for each case, so that a file wrongly accepted does not change the
        // starting point of the next.
        lang::catalogue::selectLanguage(before);
        EXPECT_FALSE(lang::loadCatalogue(bytesOf(c.bytes)));
        // Compares addresses: after a refusal the very same table must be selected, not an equal
        // copy.
        EXPECT_EQ(&lang::catalogue::selectedLanguage(), &before);
    }
    // The same bytes whole are a file.
    lang::catalogue::selectLanguage(before);
    EXPECT_TRUE(lang::loadCatalogue(bytesOf(good)));
    EXPECT_STREQ(lang::translated(3, "?"), "?");  // a UTF-8 text's key is not a screen text's
    EXPECT_STREQ(lang::translated(1, "?"), "eins");
}

}  // namespace
