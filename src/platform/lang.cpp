// Look-ups in the catalogues that the build compiled from po/*.po (lang_catalogue.h).
#include "platform/lang.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp866.h"
#include "platform/lang_catalogue.h"

namespace lang {
namespace {

// Holds the one current language and answers each look-up from its tables: texts by hash key,
// characters by code page. The pointer starts at the first catalogue entry and is only ever moved
// to another language, so the functions use it without a null check. Text look-ups fall back to
// the text they were given, so a missing translation shows the source. Selection therefore has to
// come before texts are fetched, since pointers already returned do not change with the language.
const catalogue::Language* currentLanguage = &catalogue::LANGUAGES[0];

// Binary search: the entries must be sorted by ascending key, or existing texts would be missed.
// With a count of 0 it returns null without reading an entry.
const char* find(const catalogue::Entry* entries, std::size_t count, uint32_t key) {
    const catalogue::Entry* end = entries + count;
    const catalogue::Entry* at =
        std::lower_bound(entries, end, key, [](const catalogue::Entry& e, uint32_t k) { return e.key < k; });
    return at != end && at->key == key ? at->text : nullptr;
}

bool hasHighByte(const char* text) {
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return true;
    return false;
}

}  // namespace

// Keeps the address, not a copy: the language must outlive its time as the current one.
void catalogue::selectLanguage(const Language& language) { currentLanguage = &language; }
const catalogue::Language& catalogue::selectedLanguage() { return *currentLanguage; }

bool select(std::string_view code) {
    if (code.empty()) return true;
    for (std::size_t i = 0; i < catalogue::LANGUAGE_COUNT; ++i) {
        if (catalogue::LANGUAGES[i].code == code) {
            currentLanguage = &catalogue::LANGUAGES[i];
            return true;
        }
    }
    return false;
}

std::string_view current() { return currentLanguage->code; }
std::size_t languageCount() { return catalogue::LANGUAGE_COUNT; }
std::string_view languageCode(std::size_t index) {
    return index < catalogue::LANGUAGE_COUNT ? catalogue::LANGUAGES[index].code : std::string_view{};
}
std::string_view languageName(std::size_t index) {
    return index < catalogue::LANGUAGE_COUNT ? catalogue::LANGUAGES[index].name : std::string_view{};
}

// Counts the bytes that start a character, skipping UTF-8 continuation bytes (10xxxxxx): "по" is 4
// bytes but 2 columns. Double-width and combining characters still count as one each.
std::size_t columnsOf(std::string_view utf8) {
    std::size_t columns = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
    return columns;
}

std::string languageList() {
    std::string list;
    for (std::size_t i = 0; i < catalogue::LANGUAGE_COUNT; ++i) {
        if (i > 0) list += ", ";
        list += catalogue::LANGUAGES[i].code;
        if (i == 0) list += std::string(" ") + tr("(по умолчанию)");
    }
    return list;
}

std::string optionTable(const std::vector<std::pair<std::string, std::string>>& options) {
    std::size_t width = 0;
    for (const auto& [option, text] : options) width = std::max(width, columnsOf(option));
    std::string table;
    // Padding is computed in columns, since byte lengths would misalign Cyrillic. With a widest
    // option of 10 columns, one of 6 gets 10 - 6 + 2 = 6 spaces.
    for (const auto& [option, text] : options)
        table += "  " + option + std::string(width - columnsOf(option) + 2, ' ') + text + "\n";
    return table;
}

std::string_view codePage() { return currentLanguage->codePage; }

// The table covers only the upper half, so byte 0x85 reads high[5]; ASCII is the same in every
// language.
char32_t toUnicode(unsigned char byte) { return byte < 0x80 ? char32_t(byte) : currentLanguage->high[byte - 0x80]; }

unsigned char fromUnicode(char32_t codePoint) {
    if (codePoint < 0x80) return static_cast<unsigned char>(codePoint);
    // The first match wins if a character occurs twice in the table, so such a byte may not
    // survive a round trip.
    for (std::size_t i = 0; i < 128; ++i)
        if (currentLanguage->high[i] == codePoint) return static_cast<unsigned char>(0x80 + i);
    return '?';
}

std::string fromUtf8(std::string_view utf8) {
    std::string out;
    // The loop has no step of its own: decodeUtf8 moves pos past the character it read.
    for (std::size_t pos = 0; pos < utf8.size();)
        out.push_back(static_cast<char>(fromUnicode(cp866::decodeUtf8(utf8, pos))));
    return out;
}

std::string toUtf8(std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes) cp866::appendUtf8(out, toUnicode(b));
    return out;
}

const char* translated(uint32_t key, const char* source) {
    if (key == 0 || currentLanguage->screenCount == 0) return source;
    const char* text = find(currentLanguage->screen, currentLanguage->screenCount, key);
    return text ? text : source;
}

const char* shown(const char* text) {
    // The high-byte test comes before hashing, so an ASCII text cannot be replaced through a
    // chance key match.
    if (!text || currentLanguage->screenCount == 0 || !hasHighByte(text)) return text;
    const char* found = find(currentLanguage->screen, currentLanguage->screenCount, keyOf(text));
    return found ? found : text;
}

const char* tr(const char* utf8) {
    if (!utf8 || currentLanguage->utf8Count == 0) return utf8;
    const char* found = find(currentLanguage->utf8, currentLanguage->utf8Count, keyOf(utf8));
    return found ? found : utf8;
}

std::string withNames(const char* line, std::initializer_list<std::string_view> names) {
    std::string text = line;
    std::size_t from = 0;
    for (const std::string_view name : names) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, name);
        // Searching resumes after the inserted name, so a "%s" inside a name stays literal.
        // Surplus names are dropped, and surplus conversions stay in the text.
        from = at + name.size();
    }
    return text;
}

// The environment is applied first and the options after it, so a later valid choice replaces an
// earlier one. A bad option stops the scan at once, leaving whatever was selected before it.
bool selectAtStart(int argc, const char* const* argv) {
    constexpr std::string_view OPTION = "--lang=";
    const auto unknown = [](std::string_view code, const char* from) {
        // A string_view need not end in a zero byte, hence the explicit length, which also cuts a
        // long code to 32 bytes.
        std::fprintf(stderr, lang::tr("%s: нет языка \"%.*s\"; языки:"), from,
                     static_cast<int>(std::min<std::size_t>(code.size(), 32)), code.data());
        for (std::size_t i = 0; i < catalogue::LANGUAGE_COUNT; ++i)
            std::fprintf(stderr, " %s", catalogue::LANGUAGES[i].code);
        std::fputc('\n', stderr);
    };
    // A wrong environment leaves the source language; a wrong option is the user's typing error.
    if (const char* env = std::getenv("RESONANCE_LANG"); env && !select(env)) unknown(env, "RESONANCE_LANG");
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.substr(0, OPTION.size()) != OPTION) continue;
        const std::string_view code = arg.substr(OPTION.size());
        if (!select(code)) {
            unknown(code, "--lang");
            return false;
        }
    }
    return true;
}

}  // namespace lang
