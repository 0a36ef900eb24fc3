// Directory listing of the file dialog: the current directory's entries that match a mask, and
// the texts their cells show.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace analysis {

// Attribute bytes as the directory search reports them: exactly 0x10 is a directory.
constexpr uint8_t ATTRIBUTE_DIRECTORY = 0x10;
constexpr uint8_t ATTRIBUTE_ARCHIVE = 0x20;

// A name of today's file systems (up to 255 bytes) and its NUL.
constexpr std::size_t ENTRY_NAME_BYTES = 256;
// Characters of a name that a cell shows.
constexpr std::size_t CELL_NAME_CHARS = 12;
// Marks a name cut to fit its cell.
constexpr char CUT_MARK = '~';

struct DirEntry {
    uint8_t attribute = ATTRIBUTE_ARCHIVE;
    std::array<char, ENTRY_NAME_BYTES> name{};  // the real name, opened as it stands
};

bool isDirectory(const DirEntry& entry);

// The name in the current language's code page: UTF-8 decoded, anything it cannot show as '?'.
std::string cp866Name(std::string_view name);

// True when the mask matches the CP866 name regardless of case: '*' any run of characters, '?'
// any one, and a final ".*" also takes a name without a dot, so "*.*" matches every name.
bool maskMatches(std::string_view mask, std::string_view name);

// The directory above which ".." is not offered, as in the file system's root; empty (the
// default) for none. A page in the browser keeps its files in one folder and sets it there.
void setTopDirectory(std::string_view path);

// What readDirectory found.
struct DirectoryRead {
    int16_t stored = 0;   // entries filled
    int32_t leftOut = 0;  // matching entries that did not fit
};

// Fills entries with the current directory's entries whose names match the mask: files first,
// then directories, each in name order, ".." last (when the mask matches it or the current
// directory's own name, not in the root nor in the top directory),
// "." and hidden names never, entries that cannot be examined skipped. When there are more than
// fit, ".." and then the other directories keep their places (they lead to the rest) and the
// files are cut at the end of their order.
DirectoryRead readDirectory(const char* mask, std::span<DirEntry> entries);

// The cell text of an entry: its CP866 name, cut to CELL_NAME_CHARS with CUT_MARK last when
// longer, and "\" after a directory. Never writes past text.
void cellText(const DirEntry& entry, std::span<char> text);

}  // namespace analysis
