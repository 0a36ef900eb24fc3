// Autosave of the results table: the file rewritten after every change, the slot of this copy
// of the program, and the state the screens are told. What the file replaces is kept by the
// history (autosave_history.cpp); odd entries under its names are put right first
// (autosave_names.cpp).
#include "results/autosave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/lang.h"
#include "platform/program_name.h"
#include "platform/storage.h"
#include "results/private/autosave_parts.h"
#include "results/results_file.h"
#include "results/results_table.h"

namespace results {

namespace autosaving {

Autosave autosave{};

namespace {

AutosaveListener listener = nullptr;

}  // namespace

std::string slotName(int slot, const char* rest, bool hidden) {
    std::string name = hidden ? ".autosave" : "autosave";
    if (slot > 1) {
        name += '-';
        name += std::to_string(slot);
    }
    name += rest;
    return name;
}

std::string historyFolderName(int slot) {
    return slot > 1 ? "history-" + std::to_string(slot) + ".dat" : AUTOSAVE_HISTORY_FOLDER;
}

fs::path filePath() { return autosave.directory / autosave.name; }
fs::path previousPath() { return autosave.directory / slotName(autosave.slot, "-previous.dat"); }
fs::path markerPath() { return autosave.directory / slotName(autosave.slot, ".run", true); }
fs::path historyPath() { return autosave.directory / historyFolderName(autosave.slot); }

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isHistoryName(std::string_view name) {
    return name.size() == 15 && allDigits(name.substr(0, 4)) && name[4] == '-' && allDigits(name.substr(5, 6)) &&
           name.substr(11) == ".dat";
}

bool isHistoryFolderName(std::string_view name) {
    if (name == AUTOSAVE_HISTORY_FOLDER) return true;
    constexpr std::string_view PREFIX = "history-";
    constexpr std::string_view SUFFIX = ".dat";
    return name.size() > PREFIX.size() + SUFFIX.size() && name.starts_with(PREFIX) && name.ends_with(SUFFIX) &&
           allDigits(name.substr(PREFIX.size(), name.size() - PREFIX.size() - SUFFIX.size()));
}

void say(const std::string& line) { std::fprintf(stderr, "%s: %s\n", platform::programName(), line.c_str()); }

void report(const char* line, const fs::path& file, int error) {
    say(lang::withNames(line, {file.string(), std::strerror(error)}));
}

AutosaveState stateOfError(int error) {
    if (error == ENOSPC || error == EDQUOT) return AutosaveState::DISK_FULL;
    if (error == EACCES || error == EPERM || error == EROFS) return AutosaveState::NOT_WRITABLE;
    std::error_code ignored;
    if (error == ENOENT && !fs::is_directory(autosave.directory, ignored)) return AutosaveState::FOLDER_GONE;
    return AutosaveState::WRITE_FAILED;
}

void setState(AutosaveState state) {
    if (state == autosave.state) return;
    autosave.state = state;
    if (listener != nullptr) listener(state);
}

void fail(const char* line, const fs::path& file, int error, AutosaveState state) {
    report(line, file, error);
    setState(state);
}

void fail(const char* line, const fs::path& file, int error) { fail(line, file, error, stateOfError(error)); }

}  // namespace autosaving

using namespace autosaving;

namespace {

constexpr const char* CANNOT_REMOVE = lang::mark("автосохранение: нельзя удалить %s: %s");
constexpr const char* NOT_KEPT_BY_STORAGE = lang::mark("автосохранение: хранилище браузера не сохраняет %s");

Rows rowsOf(const ResultsTable& table) {
    Rows rows;
    for (int16_t i = 0; i < table.resultCount; ++i)
        rows.push_back({table.chainNumber[i], table.frequency[i], table.amplitudeRatio[i], table.phaseDifference[i]});
    std::sort(rows.begin(), rows.end());
    return rows;
}

AutosaveState stateOfStorage(platform::StorageFault fault) {
    switch (fault) {
        case platform::StorageFault::NONE: return AutosaveState::WORKING;
        case platform::StorageFault::FULL: return AutosaveState::STORAGE_FULL;
        case platform::StorageFault::GONE: return AutosaveState::STORAGE_GONE;
        case platform::StorageFault::NOT_ANSWERING: return AutosaveState::STORAGE_SILENT;
    }
    return AutosaveState::WRITE_FAILED;
}

// True when the new records lack one that the file holds and no history file of this run does.
bool dropsUnkept(const Rows& now) {
    Rows dropped;
    std::set_difference(autosave.writtenRows.begin(), autosave.writtenRows.end(), now.begin(), now.end(),
                        std::back_inserter(dropped));
    return std::any_of(dropped.begin(), dropped.end(), [](const Row& row) {
        return !std::binary_search(autosave.kept.begin(), autosave.kept.end(), row);
    });
}

// Whether a file can be made in the folder: a temporary one, made and removed at once.
int folderWriteError(const fs::path& directory) {
    std::string probe = (directory / temporaryNameTemplate()).string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return errno;
    ::close(fd);
    ::unlink(probe.c_str());
    return 0;
}

// The first slot whose lock no other copy holds. A lock of a folder that cannot be written
// cannot be had: that slot is taken, and its writes say why.
int chooseSlot(const fs::path& directory) {
    for (int slot = 1; slot < MAX_AUTOSAVE_SLOTS; ++slot) {
        const std::string lock = slotName(slot, ".lock", true);
        platform::LockResult result = platform::lockInFolder(directory.c_str(), lock.c_str());
        if (result == platform::LockResult::NOT_A_FILE && putRight(directory / lock).ready)
            result = platform::lockInFolder(directory.c_str(), lock.c_str());
        if (result == platform::LockResult::HELD || result == platform::LockResult::UNAVAILABLE) return slot;
    }
    return MAX_AUTOSAVE_SLOTS;
}

}  // namespace

void setAutosaveListener(AutosaveListener chosen) { autosaving::listener = chosen; }

void startAutosave(const char* directory) {
    // The run's results stay where it started, wherever the file dialog goes; without an
    // absolute name (no current directory) the name as given is the best there is.
    std::error_code error;
    fs::path dir = fs::absolute(directory, error);
    if (error) dir = directory;
    // "/lab/." and "/lab/" name the folder "/lab", in the messages too.
    dir = dir.lexically_normal();
    if (!dir.has_filename() && dir != dir.root_path()) dir = dir.parent_path();
    autosave = Autosave{};
    autosave.on = true;
    autosave.directory = dir;
    autosave.state = AutosaveState::WORKING;
    autosave.slot = chooseSlot(dir);
    autosave.name = slotName(autosave.slot, ".dat");
    autosave.shownFile = filePath().string();
    if (const int writeError = folderWriteError(dir); writeError != 0) {
        // Nothing can be put right in such a folder; the caller tells the student.
        autosave.state = stateOfError(writeError);
    } else {
        (void)putRight(filePath(), false, true);
        (void)putRight(previousPath());
        (void)putRight(markerPath());
        if (struct stat entry{}; ::lstat(historyPath().c_str(), &entry) == 0) (void)putRight(historyPath(), true);
        moveOlderHistory();
        (void)removeStaleTemporaries(dir.c_str());
        (void)removeStaleTemporaries(historyPath().c_str());
    }
    readMarker();
}

void stopAutosave() { autosave = Autosave{}; }

int autosaveSlot() { return autosave.on ? autosave.slot : 0; }

std::string autosaveName() { return autosave.name; }

std::string autosaveDirectory() { return autosave.directory.string(); }

AutosaveState autosaveState() { return autosave.state; }

bool isAutosaveFile(const char* path) {
    if (!autosave.on) return false;
    std::error_code error;
    const fs::path file = fs::absolute(path, error);
    if (error) return false;
    const std::string name = file.filename().string();
    fs::path folder = file.parent_path();
    bool own = name == AUTOSAVE_FILE || (name.starts_with("autosave-") && name.ends_with(".dat"));
    // In a history folder, the names of history files: a file of another name is never pruned.
    if (isHistoryFolderName(folder.filename().string())) {
        own = isHistoryName(name);
        folder = folder.parent_path();
    }
    return own && fs::equivalent(folder, autosave.directory, error) && !error;
}

void tableChanged() {
    if (!autosave.on || !keepPreviousRun()) return;
    Rows now = rowsOf(resultsTable);
    if (dropsUnkept(now)) {
        if (!keepInHistory(&autosave.written)) return;
        autosave.kept.insert(autosave.kept.end(), autosave.writtenRows.begin(), autosave.writtenRows.end());
        std::sort(autosave.kept.begin(), autosave.kept.end());
        autosave.writtenRows.clear();
    }
    const NameCheck check = putRight(filePath());
    if (!check.ready) {
        fail(lang::tr(CANNOT_WRITE), filePath(), check.error, check.failure);
        return;
    }
    if (resultsTable.resultCount <= 0) {
        if (::unlink(filePath().c_str()) != 0 && errno != ENOENT) {
            const int error = errno;
            fail(lang::tr(CANNOT_REMOVE), filePath(), error);
            return;
        }
    } else {
        const SaveResult saved = saveResultsAtomically(filePath().c_str(), resultsTable, LinkMode::REPLACE);
        if (saved.fault != SaveFault::NONE) {
            fail(lang::tr(CANNOT_WRITE), filePath(), saved.systemError);
            return;
        }
    }
    autosave.written = resultsTable;
    autosave.writtenRows = std::move(now);
    const platform::StorageFault kept = platform::keepFiles();
    if (kept != platform::StorageFault::NONE) say(lang::withNames(lang::tr(NOT_KEPT_BY_STORAGE), {autosave.shownFile}));
    setState(stateOfStorage(kept));
}

}  // namespace results
