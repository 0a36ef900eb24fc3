// The catalogues compiled into the program: generated at build time from po/*.po
// (tools/i18n/compile_catalogues.py), sorted by key for the look-up.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lang::catalogue {

struct Entry {
    uint32_t key;
    const char* text;
};

struct Language {
    const char* code;
    const char* name;      // the language's own name, UTF-8 ("Українська")
    const char* codePage;  // the catalogue's code page ("CP1125")
    const char32_t* high;  // the character of each byte 0x80..0xFF of its texts
    const Entry* screen;   // texts in its code page, by the key of the source's CP866 bytes
    std::size_t screenCount;
    const Entry* utf8;  // UTF-8 texts, by the key of the source's UTF-8 bytes
    std::size_t utf8Count;
};

// The source language (Russian, no entries) first.
extern const Language LANGUAGES[];
extern const std::size_t LANGUAGE_COUNT;

// Makes a language current that need not be one of LANGUAGES (the tests' catalogues); it must
// live as long as it is current.
void selectLanguage(const Language& language);
// The current language.
const Language& selectedLanguage();

}  // namespace lang::catalogue
