// The language of the program's texts: Russian, the source, or one of the catalogues compiled
// into the program from po/*.po.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lang {

// The key of a text in the catalogues: FNV-1a of its bytes (CP866 for the screen's texts, UTF-8
// for the texts of the terminal, the window and the report).
constexpr uint32_t keyOf(std::string_view bytes) {
    uint32_t hash = 2166136261u;
    for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

// Makes the language with this code ("ru", "en" …) current; false, and nothing changed, when the
// program has no such catalogue. An empty code leaves the language as it is.
bool select(std::string_view code);
// The current language's code.
std::string_view current();
// The codes of every language the program speaks, the source first, and their own names
// ("Русский", "English", UTF-8).
std::size_t languageCount();
std::string_view languageCode(std::size_t index);
std::string_view languageName(std::size_t index);
// The characters of a UTF-8 text as a terminal lays them out.
std::size_t columnsOf(std::string_view utf8);
// The codes for a help text, in the current language: "ru (по умолчанию), en, uk".
std::string languageList();
// A help text's options, one a line: "  OPTION  TEXT", the texts in one column however wide each
// option is laid out on a terminal.
std::string optionTable(const std::vector<std::pair<std::string, std::string>>& options);

// The current language's texts are bytes of its code page (CP866 for Russian and English,
// CP1125 for Ukrainian …): the character of a byte, the byte of a character ('?' where the code
// page has none), and the same for whole texts, for typed keys, file names and the window.
std::string_view codePage();
char32_t toUnicode(unsigned char byte);
unsigned char fromUnicode(char32_t codePoint);
std::string fromUtf8(std::string_view utf8);
std::string toUtf8(std::string_view bytes);

// The current language's text (in its code page) for the CP866 source text of this key; the
// source when there is no translation (or key 0).
const char* translated(uint32_t key, const char* source);
// A text about to be drawn: its translation when it is a source text of the catalogue, else the
// text itself. Texts of plain ASCII (numbers, file names, formulas) are never looked up.
const char* shown(const char* text);
// The current language's UTF-8 text for a UTF-8 source text (the window's title, the terminal's
// lines, the report's words).
const char* tr(const char* utf8);
// Marks a UTF-8 text for the catalogue where it is kept for a later tr().
constexpr const char* mark(const char* utf8) { return utf8; }
// A line with the names put in for its %s conversions, in order: never used as a format, since
// a file or device name may hold '%'.
std::string withNames(const char* line, std::initializer_list<std::string_view> names);

// Gives the current language its texts from a file of its catalogue, as the build writes them
// for a program that carries only the languages' names (the web page fetches the file of its
// language alone). False, and the language as it was, for bytes that are not such a file of
// the current language.
bool loadCatalogue(std::span<const uint8_t> bytes);

// The language named by the last --lang=CODE among the arguments, else by RESONANCE_LANG, else the
// source; the system's locale (LANG, LC_*) is not followed on purpose: lab PCs often run an
// English system for Russian students. An unknown code gets a line on the standard error stream;
// false for one in the arguments (the language is then the environment's or the source).
bool selectAtStart(int argc, const char* const* argv);

}  // namespace lang
