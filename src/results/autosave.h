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
// The history files of autosave.dat are in a folder of their own (history-K.dat for
// autosave-K.dat), named after the local time they were made, MMDD-HHMMSS.dat: the file dialog
// tells them apart by the first 11 characters, and its default mask lists the folder.
constexpr const char* AUTOSAVE_HISTORY_FOLDER = "history.dat";
// Copies of the program running at the same time in the same folder write autosave-2.dat,
// autosave-3.dat …, each with a lock of its own; this many can share a folder.
constexpr int MAX_AUTOSAVE_SLOTS = 999;
// History files kept per slot: beyond this number the oldest go, except those made by this run
// and by the run before, which the run marker (.autosave.run, .autosave-K.run) names.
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
    FOLDER_GONE,        // the folder has been deleted
    NAME_IS_FOLDER,     // a folder has the file's name and cannot be moved aside
    NAME_NOT_A_FILE,    // a pipe, device or socket has the file's name and cannot be moved aside
};
// clang-format on

// Told whenever the state changes from WORKING to a failure, from one failure to another, or
// back to WORKING: the screens say so once each time.
using AutosaveListener = void (*)(AutosaveState state);
void setAutosaveListener(AutosaveListener listener);

// The autosave's own names (autosave.dat, its previous-run copy, its history folder, its marker
// and lock) are only ever regular files (the history folder a real folder) of the folder. What
// else it finds under them is put right and told once:
// clang-format off
enum class NameKind : uint8_t {
    LINK,       // a symbolic link: removed, never written through; what it points to is untouched
    FOLDER,     // these four are moved aside (renamed NAME.moved, NAME.moved2 …)
    PIPE,
    DEVICE,
    SOCKET,
    FILE,       // a file where the history folder belongs
};
// clang-format on
struct NameNotice {
    NameKind kind = NameKind::LINK;
    std::string name;   // the name in the folder, e.g. "autosave.dat"
    std::string other;  // LINK: what the link pointed to; else the name it was moved to
};
using NameListener = void (*)(const NameNotice& notice);
void setNameListener(NameListener listener);

// Switches autosaving on, writing into the directory; it is off until then, so that tests write
// no file unless they ask. Takes the folder's lock for autosave.dat, or for the first of
// autosave-2.dat … that no other copy of the program holds, puts right what is not a regular
// file under the slot's names, moves the history files of the older naming
// (autosave[-K]-YYYYMMDD-HHMMSS.dat) into the history folder, and removes what killed saves left
// behind. The first change afterwards keeps an existing autosave file of that name as a history
// file and as autosave-previous.dat (autosave-K-previous.dat). A folder that cannot be written
// gives the failing state at once, without telling the listener: the caller says so.
void startAutosave(const char* directory = ".");
void stopAutosave();

// Which file this run autosaves to: 1 for autosave.dat, K for autosave-K.dat; 0 when off.
int autosaveSlot();
// The file's name as the student sees it in the folder, e.g. "autosave-2.dat".
std::string autosaveName();
// The folder the autosave writes, absolute.
std::string autosaveDirectory();
AutosaveState autosaveState();

// Whether the file is one the autosave keeps (its file, the previous run's copy or a history
// file, of any copy of the program) in the folder it writes: a save by hand must not replace it.
bool isAutosaveFile(const char* path);

// Called after every change of resultsTable: rewrites the autosave file atomically in the
// results-file format, or removes it when the table is empty (a file without records is no
// results file). Before a change drops records that no file of the folder holds any more, the
// file is kept under a history name first; while that cannot be done, nothing is written over
// it. Nothing when autosave is off. A failure changes the state (and tells the listener) and
// prints one line on the standard error stream, naming the file with its folder; the screens go on.
void tableChanged();

}  // namespace results
