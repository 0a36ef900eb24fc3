// File selection dialog: the current directory's entries as a menu of cells, with a cell in
// front for a new file name or a new mask; chooses and opens the results file.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "analysis/directory_listing.h"
#include "platform/stdio_file.h"

namespace analysis {

// Entries listed at most, besides the new-name entry in front.
constexpr int16_t MAX_DIR_ENTRIES = 48;
// Characters that can be typed into the new-name cell.
constexpr int16_t NAME_FIELD_LENGTH = 14;
// A mask and a cell text: NAME_FIELD_LENGTH characters and the NUL.
constexpr std::size_t MASK_BYTES = NAME_FIELD_LENGTH + 1;
constexpr std::size_t CELL_TEXT_BYTES = NAME_FIELD_LENGTH + 1;

using FileMask = std::array<char, MASK_BYTES>;

// The mask of the results files; starts as "*.dat", written by chooseAndOpenFile, kept for the run.
extern FileMask dataFileMask;
// The list of the last listDirectory: the new-name entry, then the entries found, and the text
// each cell shows (the new-name entry's text is the cell's edit buffer).
extern std::array<DirEntry, MAX_DIR_ENTRIES + 1> dirEntries;
extern std::array<std::array<char, CELL_TEXT_BYTES>, MAX_DIR_ENTRIES + 1> entryTexts;

// Puts the mask and the list back to their start state (for tests).
void resetFileDialog();

using FileStream = platform::OwnedFile;

// The file the user chose, open until the record is dropped.
struct ChosenFile {
    FileStream stream;     // null: the dialog was left with ESC
    std::string name;      // the real name, in the current directory
    bool created = false;  // mode "w" made a new, empty file of that name
};

// Runs the dialog until a file has been opened in the mode or the user pressed ESC. Mode "r"
// opens a regular file for reading. Mode "w" opens it for writing without cutting it short (an
// existing file keeps its contents until the caller replaces it) or creates it empty. A typed
// name is a name in the current directory; blanks, "/", "*" and "?" make it a mask.
ChosenFile chooseAndOpenFile(FileMask& mask, const char* mode);
// Builds the list for the mask; returns its length, the new-name entry included (1..49).
int16_t listDirectory(const char* mask);
// Shows the list as a menu: the index of the chosen entry, or -1 after ESC (or when the menu's
// arrays cannot be had).
int16_t runFileMenu(int16_t count, const char* mode);

}  // namespace analysis
