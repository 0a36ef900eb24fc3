// Autosave: the results table rewritten to a file after every change, so that a closed window,
// a crash or a forgotten save loses no result; and a history of the files it replaced, so that
// no change loses a record either.
#pragma once

#include <cstdint>
#include <string>

namespace results {

constexpr const char* AUTOSAVE_FILE = "autosave.dat";
// A copy of the previous run's autosave, made when this run first changes the table.
constexpr const char* AUTOSAVE_PREVIOUS_FILE = "autosave-previous.dat";
// Copies of the program running at the same time in the same folder write autosave-2.dat … up
// to this number; past it they share the last one's name with no lock.
constexpr int AUTOSAVE_SLOTS = 9;
// History files autosave[-K]-YYYYMMDD-HHMMSS[-N].dat kept per slot: beyond this number the
// oldest go, except those written by this run and the run before.
constexpr int AUTOSAVE_HISTORY_LIMIT = 20;

// What the autosave's last attempt came to.
// clang-format off
enum class AutosaveState : uint8_t {
    OFF,
    WORKING,
    DISK_FULL,          // the disk or the user's quota is full
    NOT_WRITABLE,       // the folder (or the file) may not be written
    WRITE_FAILED,       // any other failure of the file system
    STORAGE_FULL,       // the page: the browser's storage is full
    STORAGE_GONE,       // the page: the browser's storage was cleared or cannot be opened
    STORAGE_SILENT,     // the page: the browser's storage did not answer in time
};
// clang-format on

// Told whenever the state changes from WORKING to a failure, from one failure to another, or
// back to WORKING: the screens say so once each time.
using AutosaveListener = void (*)(AutosaveState state);
void setAutosaveListener(AutosaveListener listener);

// Switches autosaving on, writing into the directory; it is off until then, so that tests write
// no file unless they ask. Takes the folder's lock for autosave.dat, or for the first of
// autosave-2.dat … that no other copy of the program holds, and removes what killed saves left
// behind in the folder. The first change afterwards keeps an existing autosave file of that name
// as a history file and as autosave-previous.dat (autosave-K-previous.dat).
void startAutosave(const char* directory = ".");
void stopAutosave();

// Which file this run autosaves to: 1 for autosave.dat, K for autosave-K.dat; 0 when off.
int autosaveSlot();
// The file's name as the student sees it in the folder, e.g. "autosave-2.dat".
std::string autosaveName();
AutosaveState autosaveState();

// Whether the file is one the autosave keeps (its file, the previous run's copy or a history
// file, of any copy of the program) in the folder it writes: a save by hand must not replace it.
bool isAutosaveFile(const char* path);

// Called after every change of resultsTable: rewrites the autosave file atomically in the
// results-file format, or removes it when the table is empty (a file without records is no
// results file). Before a change drops records that no file of the folder holds any more, the
// file is kept under a history name first; while that cannot be done, nothing is written over
// it. Nothing when autosave is off. A failure changes the state (and tells the listener) and
// prints one line on the standard error stream; the screens go on.
void tableChanged();

}  // namespace results
