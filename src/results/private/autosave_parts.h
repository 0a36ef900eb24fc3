// What the autosave's files share: the run's record, the names of a slot's files, the state
// and the terminal's lines, the putting right of what is not a regular file under its names,
// and the history. Only results/ includes this.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lang.h"
#include "results/autosave.h"
#include "results/results_table.h"

namespace results::autosaving {

namespace fs = std::filesystem;

// The terminal's line for a file that could not be written: the names put in for %s, the
// system's reason last.
constexpr const char* CANNOT_WRITE = lang::mark("автосохранение: нельзя записать %s: %s");

// A record as the autosave compares them: what it says, wherever it stands in the table.
struct Row {
    int16_t chain = 0;
    float frequency = 0.0f;
    float amplitudeRatio = 0.0f;
    float phaseDifference = 0.0f;
    auto operator<=>(const Row&) const = default;
};
using Rows = std::vector<Row>;  // sorted

// A history file as the run marker lists it, with the run that made it.
struct HistoryFile {
    int run = 0;
    std::string name;
};

struct Autosave {
    bool on = false;
    int slot = 0;
    bool previousKept = false;  // the previous run's file has been kept (or there was none)
    fs::path directory;         // absolute: the file dialog may move the current directory
    std::string name;           // the file's name in the directory
    std::string shownFile;      // with its folder, as the terminal lines name it
    // What the file holds as this run last wrote it, and the records that history files made
    // in this run hold: a change that drops only those loses nothing.
    ResultsTable written{};
    Rows writtenRows;
    Rows kept;
    AutosaveState state = AutosaveState::OFF;
    // This run's number among the slot's runs, and the slot's history files in the order they
    // were made: what the run marker says, so that no clock decides what is kept.
    int run = 1;
    std::vector<HistoryFile> history;
};

// The run's autosave, reset by assignment: written by the autosave's own files.
extern Autosave autosave;

// --- The names of a slot's files (autosave.cpp) ------------------------------------------

// Every file of a slot is named alike: "autosave" for the first, "autosave-K" for the others,
// then what the file is (".dat", "-previous.dat"), hidden with the leading dot for the lock and
// the run marker.
std::string slotName(int slot, const char* rest, bool hidden = false);
std::string historyFolderName(int slot);
fs::path filePath();
fs::path previousPath();
fs::path markerPath();
fs::path historyPath();
bool allDigits(std::string_view text);
// MMDD-HHMMSS.dat
bool isHistoryName(std::string_view name);
bool isHistoryFolderName(std::string_view name);

// --- The state and the terminal (autosave.cpp) ---------------------------------------------

// One line on the standard error stream for the terminal; the state tells the screens.
void say(const std::string& line);
void report(const char* line, const fs::path& file, int error);
AutosaveState stateOfError(int error);
// A change of state is told to the listener.
void setState(AutosaveState state);
void fail(const char* line, const fs::path& file, int error, AutosaveState state);
void fail(const char* line, const fs::path& file, int error);

// --- Only regular files under the autosave's names (autosave_names.cpp) --------------------

// Whether a name is ready for the autosave (a regular file, a folder where one belongs, or
// nothing), and if not why.
struct NameCheck {
    bool ready = true;
    AutosaveState failure = AutosaveState::WORKING;
    int error = 0;
};

// Puts the name right for what belongs there (a regular file, or a folder): a symbolic link is
// removed, never followed (with keepLinkedResults, a results file it points to is first copied
// under the name); anything else is moved aside. Each is told. Looks only at the entry itself,
// so nothing can block.
NameCheck putRight(const fs::path& path, bool folder = false, bool keepLinkedResults = false);

// --- The run marker and the history (autosave_history.cpp) ---------------------------------

// Reads the slot's marker: the history files and the number of the run that wrote it last. An
// unknown marker (missing, of the older kind, or not a regular file) knows no files: those found
// are then taken as the previous run's.
void readMarker();
// History files of the older naming, autosave[-K]-YYYYMMDD-HHMMSS[-N].dat beside the autosave
// file, move into the history folder under the new names (made from their stamps), so that the
// file dialog tells them apart too.
void moveOlderHistory();
// Keeps records under a new history name: the table this run last wrote, or (none given) the
// autosave file as the previous run left it. The marker names the file before it is made, so
// that a kill in between costs nothing. False (told) when no history file could be made.
bool keepInHistory(const ResultsTable* table);
// The previous run's file must survive this run's first change: it is kept as a history file
// and copied to autosave-previous.dat. While it cannot be kept, nothing is written over it.
bool keepPreviousRun();

}  // namespace results::autosaving
