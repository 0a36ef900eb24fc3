// Autosave of the results table, with the history that keeps every record a change drops.
#include "results/autosave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage.h"
#include "results/results_file.h"
#include "results/results_table.h"

namespace results {

namespace {

namespace fs = std::filesystem;

// A record as the autosave compares them: what it says, wherever it stands in the table.
struct Row {
    int16_t chain = 0;
    float frequency = 0.0f;
    float amplitudeRatio = 0.0f;
    float phaseDifference = 0.0f;
    auto operator<=>(const Row&) const = default;
};
using Rows = std::vector<Row>;  // sorted

Rows rowsOf(const ResultsTable& table) {
    Rows rows;
    for (int16_t i = 0; i < table.resultCount; ++i)
        rows.push_back({table.chainNumber[i], table.frequency[i], table.amplitudeRatio[i], table.phaseDifference[i]});
    std::sort(rows.begin(), rows.end());
    return rows;
}

struct Autosave {
    bool on = false;
    int slot = 0;
    bool previousKept = false;  // the previous run's file has been moved aside (or there was none)
    fs::path directory;         // absolute: the file dialog may move the current directory
    std::string name;           // the file's name in the directory
    std::string shownFile;      // as the messages name it
    // What the file holds as this run last wrote it, and the records that history files made
    // in this run hold: a change that drops only those loses nothing.
    Rows written;
    Rows kept;
    AutosaveState state = AutosaveState::OFF;
    // When the run before this one started (the file system's time, 0: unknown): its history
    // files and this run's are never pruned, so that both runs keep every record.
    struct timespec previousRunStart {};
};

Autosave autosave{};
AutosaveListener listener = nullptr;

fs::path filePath() { return autosave.directory / autosave.name; }

// Every file of a slot is named alike: "autosave" for the first, "autosave-K" for the others,
// then what the file is (".dat", "-previous.dat", "-" before a history stamp), hidden with
// the leading dot for the lock and the run marker.
std::string slotName(int slot, const char* rest, bool hidden = false) {
    std::string name = hidden ? ".autosave" : "autosave";
    if (slot > 1) {
        name += '-';
        name += std::to_string(slot);
    }
    name += rest;
    return name;
}

std::string slotPrefix() { return slotName(autosave.slot, "-"); }

bool before(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

// Reads when the slot's previous run started and marks this run's start.
struct timespec markRunStart(const fs::path& directory, int slot) {
    // A hidden file whose time is the start of the slot's latest run.
    const fs::path marker = directory / slotName(slot, ".run", true);
    struct stat entry {};
    struct timespec previous {};
    if (::stat(marker.c_str(), &entry) == 0) previous = entry.st_mtim;
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
        (void)::futimens(fd, nullptr);
        ::close(fd);
    }
    return previous;
}

AutosaveState stateOfError(int error) {
    if (error == ENOSPC || error == EDQUOT) return AutosaveState::DISK_FULL;
    if (error == EACCES || error == EPERM || error == EROFS) return AutosaveState::NOT_WRITABLE;
    return AutosaveState::WRITE_FAILED;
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

void setState(AutosaveState state) {
    if (state == autosave.state) return;
    autosave.state = state;
    if (listener != nullptr) listener(state);
}

// One line on the standard error stream for the terminal; the state tells the screens.
void report(const char* what, const std::string& file, int error) {
    std::fprintf(stderr, "resonance: autosave: cannot %s %s: %s\n", what, file.c_str(), std::strerror(error));
}

void fail(const char* what, int error) {
    report(what, autosave.shownFile, error);
    setState(stateOfError(error));
}

// The history's stamps are local time, as the student reads the clock.
std::string stampOf(std::time_t when) {
    std::tm local{};
    std::array<char, 32> stamp{};
    if (::localtime_r(&when, &local) == nullptr ||
        std::strftime(stamp.data(), stamp.size(), "%Y%m%d-%H%M%S", &local) == 0)
        return "00000000-000000";
    return stamp.data();
}

// Where a history file of this slot stands among the others: its stamp, then its number.
struct HistoryEntry {
    std::string stamp;
    int number = 1;
    fs::path path;
    struct timespec written {};
};

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool parseHistoryName(const std::string& name, HistoryEntry& entry) {
    const std::string prefix = slotPrefix();
    constexpr std::string_view SUFFIX = ".dat";
    constexpr std::size_t STAMP = 15;  // YYYYMMDD-HHMMSS
    if (!name.starts_with(prefix) || !name.ends_with(SUFFIX)) return false;
    const std::string_view rest(name.data() + prefix.size(), name.size() - prefix.size() - SUFFIX.size());
    if (rest.size() < STAMP || rest[8] != '-' || !allDigits(rest.substr(0, 8)) || !allDigits(rest.substr(9, 6)))
        return false;
    entry.stamp = std::string(rest.substr(0, STAMP));
    entry.number = 1;
    if (rest.size() > STAMP) {
        if (rest[STAMP] != '-' || !allDigits(rest.substr(STAMP + 1)) || rest.size() > STAMP + 4) return false;
        entry.number = std::stoi(std::string(rest.substr(STAMP + 1)));
    }
    return true;
}

// This slot's history files, oldest first.
std::vector<HistoryEntry> historyEntries() {
    std::vector<HistoryEntry> entries;
    std::error_code error;
    for (fs::directory_iterator it(autosave.directory, error), end; !error && it != end; it.increment(error)) {
        HistoryEntry entry;
        struct stat status {};
        if (parseHistoryName(it->path().filename().string(), entry) && ::lstat(it->path().c_str(), &status) == 0) {
            entry.path = it->path();
            entry.written = status.st_mtim;
            entries.push_back(entry);
        }
    }
    std::sort(entries.begin(), entries.end(), [](const HistoryEntry& a, const HistoryEntry& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.number < b.number;
    });
    return entries;
}

// A history name of this slot for the time, numbered after every one of that second, so that
// the names keep telling the order even when the oldest have gone.
fs::path newHistoryName(std::time_t when) {
    const std::string stamp = stampOf(when);
    int number = 0;
    for (const HistoryEntry& entry : historyEntries())
        if (entry.stamp == stamp) number = std::max(number, entry.number);
    if (number >= 999) return {};
    const std::string base = slotPrefix() + stamp;
    std::error_code error;
    for (int n = number + 1; n <= 999; ++n) {
        const fs::path path = autosave.directory / (n == 1 ? base + ".dat" : base + "-" + std::to_string(n) + ".dat");
        if (!fs::exists(fs::symlink_status(path, error))) return path;
    }
    return {};
}

// Removes this slot's oldest history files beyond the limit, but none that this run or the one
// before wrote: every record of the last two runs stays in some file.
void pruneHistory() {
    const std::vector<HistoryEntry> entries = historyEntries();
    std::size_t left = entries.size();
    std::error_code error;
    for (const HistoryEntry& entry : entries) {
        if (left <= static_cast<std::size_t>(AUTOSAVE_HISTORY_LIMIT)) return;
        if (!before(entry.written, autosave.previousRunStart)) continue;
        if (fs::remove(entry.path, error)) --left;
    }
}

// A copy that appears whole or not at all; errno says why it failed.
bool copyWhole(const fs::path& from, const fs::path& to) {
    const SaveResult copied = copyFileAtomically(from.c_str(), to.c_str());
    errno = copied.systemError;
    return copied.fault == SaveFault::NONE;
}

// Keeps the autosave file as it is under a new history name: a second link to it where the file
// system has them (the atomic save then replaces only the autosave's name), a copy elsewhere.
// The file stays in place either way; false when no history file could be made.
bool keepInHistory(std::time_t when, const char* what) {
    const fs::path history = newHistoryName(when);
    if (history.empty()) {
        fail(what, EEXIST);
        return false;
    }
    if (::link(filePath().c_str(), history.c_str()) != 0 && !copyWhole(filePath(), history)) {
        fail(what, errno);
        return false;
    }
    pruneHistory();
    return true;
}

// The previous run's file must survive this run's first change: it is kept as a history file
// and copied to autosave-previous.dat. While it cannot be kept, nothing is written over it.
bool keepPreviousRun() {
    if (autosave.previousKept) return true;
    struct stat entry {};
    if (::lstat(filePath().c_str(), &entry) != 0) {
        if (errno != ENOENT) {
            fail("look at", errno);
            return false;
        }
        autosave.previousKept = true;
        return true;
    }
    if (!keepInHistory(platform::wallClock(), "keep")) return false;
    autosave.previousKept = true;
    const std::string previous = slotName(autosave.slot, "-previous.dat");
    // The history file holds it in any case: a failing copy only costs the familiar name.
    if (!copyWhole(filePath(), autosave.directory / previous)) report("copy to", previous, errno);
    return true;
}

// True when the new records lack one that the file holds and no history file of this run does.
bool dropsUnkept(const Rows& now) {
    Rows dropped;
    std::set_difference(autosave.written.begin(), autosave.written.end(), now.begin(), now.end(),
                        std::back_inserter(dropped));
    return std::any_of(dropped.begin(), dropped.end(), [](const Row& row) {
        return !std::binary_search(autosave.kept.begin(), autosave.kept.end(), row);
    });
}

}  // namespace

void setAutosaveListener(AutosaveListener chosen) { listener = chosen; }

void startAutosave(const char* directory) {
    // The run's results stay where it started, wherever the file dialog goes; without an
    // absolute name (no current directory) the name as given is the best there is.
    std::error_code error;
    fs::path dir = fs::absolute(directory, error);
    if (error) dir = directory;
    Autosave started;
    started.on = true;
    started.directory = dir;
    started.state = AutosaveState::WORKING;
    // One writer per file: a copy that finds the lock taken writes the next free name.
    started.slot = AUTOSAVE_SLOTS;
    for (int slot = 1; slot <= AUTOSAVE_SLOTS; ++slot) {
        const platform::LockResult lock = platform::lockInFolder(dir.c_str(), slotName(slot, ".lock", true).c_str());
        if (lock == platform::LockResult::TAKEN) continue;
        // No lock in a folder that cannot be written: its writes will say why.
        started.slot = slot;
        break;
    }
    started.name = slotName(started.slot, ".dat");
    // In the current directory the messages name the file as the student knows it.
    const fs::path shown = std::string_view(directory) == "." ? "" : directory;
    started.shownFile = (shown / started.name).string();
    started.previousRunStart = markRunStart(dir, started.slot);
    autosave = started;
    (void)removeStaleTemporaries(dir.c_str());
}

void stopAutosave() { autosave = Autosave{}; }

int autosaveSlot() { return autosave.on ? autosave.slot : 0; }

std::string autosaveName() { return autosave.name; }

AutosaveState autosaveState() { return autosave.state; }

bool isAutosaveFile(const char* path) {
    if (!autosave.on) return false;
    const fs::path file = path;
    const std::string name = file.filename().string();
    if (name != AUTOSAVE_FILE && !(name.starts_with("autosave-") && name.ends_with(".dat"))) return false;
    std::error_code error;
    fs::path folder = fs::absolute(file, error).parent_path();
    if (error) return false;
    return fs::equivalent(folder, autosave.directory, error) && !error;
}

void tableChanged() {
    if (!autosave.on || !keepPreviousRun()) return;
    Rows now = rowsOf(resultsTable);
    if (dropsUnkept(now)) {
        if (!keepInHistory(platform::wallClock(), "keep a copy of")) return;
        autosave.kept.insert(autosave.kept.end(), autosave.written.begin(), autosave.written.end());
        std::sort(autosave.kept.begin(), autosave.kept.end());
        autosave.written.clear();
    }
    if (resultsTable.resultCount <= 0) {
        if (std::remove(filePath().c_str()) != 0 && errno != ENOENT) {
            fail("remove", errno);
            return;
        }
    } else {
        const SaveResult saved = saveResultsAtomically(filePath().c_str(), resultsTable);
        if (saved.fault != SaveFault::NONE) {
            fail("write", saved.systemError);
            return;
        }
    }
    autosave.written = std::move(now);
    const platform::StorageFault kept = platform::keepFiles();
    if (kept != platform::StorageFault::NONE)
        std::fprintf(stderr, "resonance: autosave: the browser's storage does not keep %s\n",
                     autosave.shownFile.c_str());
    setState(stateOfStorage(kept));
}

}  // namespace results
