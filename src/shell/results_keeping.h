// Where the run keeps its files and what the student is told about keeping the results: the
// work folder, the autosave's start, and the notices of its failures.
#pragma once

#include <string>

namespace shell {

// The folder a student can always write and find, in the home directory.
constexpr const char* USER_FOLDER_NAME = "Resonance";

// Where the run works, chosen once at its start.
struct WorkFolder {
    std::string startFolder;  // absolute; BEGIN.CFG is read from here
    std::string path;         // absolute; the autosave's folder, and the current directory when writable
    std::string userFolder;   // ~/Resonance, absolute; empty when there is no home
    // Where the file dialog starts when path cannot be written (a folder of removable disks, or
    // the temporary one): the current directory then. Empty: path is.
    std::string offeredFolder;
    bool moved = false;    // path is the user's folder, not the start folder
    bool created = false;  // the user's folder did not exist before this run
    bool startWritable = true;
    bool userFolderAsked = false;  // the desktop menu's entries ask for the user's folder
    bool writable = true;          // a file can be made in path
};

// Written by chooseWorkFolder.
extern WorkFolder workFolder;

// Works in the start folder, or in ~/Resonance (made if missing) when the start folder cannot be
// written or userFolder asks for it (the desktop menu's entries do); makes it the current
// directory. Stays in the start folder when the user's folder cannot be had; when that cannot
// be written either, the current directory becomes a folder where F10 can save (offeredFolder).
// Whether a folder can be written is tried by making a file in it.
void chooseWorkFolder(bool userFolder);

// Starts the autosave in the work folder, puts a second copy's file name in the window title,
// and shows once, over the blank screen, what the student must know before starting: that the
// files are in the user's folder, that no folder can be written (naming both, and one line on
// the terminal), that another copy of the program writes autosave.dat, or what the autosave put
// right under its names.
void startKeepingResults();

void resetResultsKeeping();

}  // namespace shell
