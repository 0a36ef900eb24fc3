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
// How many matching entries the last listDirectory left out for want of cells: the dialog then
// says that it does not show them all.
extern int32_t entriesLeftOut;

// Puts the mask and the list back to their start state (for tests).
void resetFileDialog();

using FileStream = platform::OwnedFile;

// The file the user chose.
struct ChosenFile {
    FileStream stream;   // mode "r": the file, open for reading; null in mode "w" and when it failed
    std::string name;    // the real name, in the current directory; empty: the dialog was left with ESC
    int openError = 0;   // mode "r": why the file could not be opened (errno), 0 when it was
    bool isNew = false;  // mode "w": no file of that name exists yet
    bool chosen() const { return !name.empty(); }
};

// Runs the dialog until a file has been chosen or the user pressed ESC. Mode "r" opens a regular
// file for reading (a file that exists but cannot be read is chosen with openError set, so that
// the caller can say why). Mode "w" chooses a regular file or a new name without touching the
// disk: the save makes the file appear whole or not at all, and says why it could not. A typed
// name is a name in the current directory; blanks, "/", "*" and "?" make it a mask, and so does
// a name of nothing that can be opened.
ChosenFile chooseAndOpenFile(FileMask& mask, const char* mode);
// Builds the list for the mask; returns its length, the new-name entry included (1..49).
int16_t listDirectory(const char* mask);
// Shows the list as a menu: the index of the chosen entry, or -1 after ESC (or when the menu's
// arrays cannot be had).
int16_t runFileMenu(int16_t count, const char* mode);

}  // namespace analysis
