// Keeping the program's files: whether what it wrote lasts, a lock that gives a file one writer
// among several copies of the program, and a note in the window's title.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

// Why files the program has written may not last.
enum class StorageFault : uint8_t {
    NONE,
    FULL,           // the storage behind the folder is full (the browser's quota)
    GONE,           // the storage was cleared or cannot be opened any more
    NOT_ANSWERING,  // the write-back did not finish within its time limit
};

// Makes the files written so far last and says whether that worked. A synced file on a disk
// lasts, so the desktop has nothing to do; the page waits, for a few seconds at most, for its
// folder to reach the browser's storage. Never blocks for longer.
StorageFault keepFiles();

// How the files are kept, for a backend whose folder needs it (the page).
using FileKeeper = StorageFault (*)();
void setFileKeeper(FileKeeper keeper);

enum class LockResult : uint8_t {
    HELD,         // this program holds the lock now, until it ends
    TAKEN,        // another copy of the program holds it
    UNAVAILABLE,  // no lock can be had in that folder (not writable, no such folder)
    NOT_A_FILE,   // the lock's name is a symbolic link, a folder, a pipe or a device: left alone
};

// Takes the advisory lock called name in the directory for the rest of the run, unless another
// copy of the program holds it: another process on this machine, one on another machine using
// the same network folder, or another tab of the page. A lock this program holds already is
// HELD again.
LockResult lockInFolder(const char* directory, const char* name);

// The calendar time that names of files carry (seconds since the epoch); the headless backend's
// follows its virtual clock, so that tests name their files alike in every run.
std::time_t wallClock();

// Text the window's title shows after the program's name for the rest of the run (UTF-8; empty:
// none), such as which autosave file this copy of the program writes.
void setTitleNote(const char* note);

}  // namespace platform
