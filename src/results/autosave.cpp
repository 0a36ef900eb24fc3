// Autosave of the results table, with the history that keeps every record a change drops.
#include "results/autosave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lang.h"
#include "platform/storage.h"
#include "platform/program_name.h"
#include "results/results_file.h"
#include "results/results_table.h"

namespace results {

namespace {

namespace fs = std::filesystem;

// The terminal's lines: the names put in for %s, the system's reason last.
// clang-format off
constexpr const char* CANNOT_WRITE = lang::mark("автосохранение: нельзя записать %s: %s");
constexpr const char* CANNOT_REMOVE = lang::mark("автосохранение: нельзя удалить %s: %s");
constexpr const char* CANNOT_KEEP = lang::mark("автосохранение: нельзя сохранить копию %s: %s");
constexpr const char* CANNOT_KEEP_IN = lang::mark("автосохранение: нельзя сохранить копию в %s: %s");
constexpr const char* CANNOT_COPY_TO = lang::mark("автосохранение: нельзя скопировать в %s: %s");
constexpr const char* NOT_KEPT_BY_STORAGE = lang::mark("автосохранение: хранилище браузера не сохраняет %s");
constexpr const char* LINK_REMOVED = lang::mark("автосохранение: %s был символической ссылкой на %s; теперь это файл этой директории, а тот файл не изменен");
constexpr const char* MOVED_ASIDE = lang::mark("автосохранение: %s переименован в %s: под этим именем программа хранит свои файлы");
// clang-format on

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

Autosave autosave{};
AutosaveListener listener = nullptr;
NameListener nameListener = nullptr;

// Every file of a slot is named alike: "autosave" for the first, "autosave-K" for the others,
// then what the file is (".dat", "-previous.dat"), hidden with the leading dot for the lock and
// the run marker.
std::string slotName(int slot, const char* rest, bool hidden = false) {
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

// MMDD-HHMMSS.dat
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

// The names of a line put in for its %s, in order (never a format: file names may hold '%').
std::string withNames(const char* line, std::initializer_list<std::string_view> names) {
    std::string text = line;
    std::size_t from = 0;
    for (const std::string_view name : names) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, name);
        from = at + name.size();
    }
    return text;
}

// One line on the standard error stream for the terminal; the state tells the screens.
void say(const std::string& line) { std::fprintf(stderr, "%s: %s\n", platform::programName(), line.c_str()); }

void report(const char* line, const fs::path& file, int error) {
    say(withNames(line, {file.string(), std::strerror(error)}));
}

AutosaveState stateOfError(int error) {
    if (error == ENOSPC || error == EDQUOT) return AutosaveState::DISK_FULL;
    if (error == EACCES || error == EPERM || error == EROFS) return AutosaveState::NOT_WRITABLE;
    std::error_code ignored;
    if (error == ENOENT && !fs::is_directory(autosave.directory, ignored)) return AutosaveState::FOLDER_GONE;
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

void fail(const char* line, const fs::path& file, int error, AutosaveState state) {
    report(line, file, error);
    setState(state);
}

void fail(const char* line, const fs::path& file, int error) { fail(line, file, error, stateOfError(error)); }

// --- Only regular files under the autosave's names ---------------------------------------

NameKind kindOf(mode_t mode) {
    if (S_ISLNK(mode)) return NameKind::LINK;
    if (S_ISDIR(mode)) return NameKind::FOLDER;
    if (S_ISFIFO(mode)) return NameKind::PIPE;
    if (S_ISSOCK(mode)) return NameKind::SOCKET;
    if (S_ISREG(mode)) return NameKind::FILE;
    return NameKind::DEVICE;
}

void tell(const NameNotice& notice) {
    if (notice.kind == NameKind::LINK)
        say(withNames(lang::tr(LINK_REMOVED), {notice.name, notice.other}));
    else
        say(withNames(lang::tr(MOVED_ASIDE), {notice.name, notice.other}));
    if (nameListener != nullptr) nameListener(notice);
}

std::string linkTarget(const fs::path& path) {
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    return error ? std::string("?") : target.string();
}

// Renames the entry to a free name beside it, NAME.moved, NAME.moved2 …; errno says why not.
bool moveAside(const fs::path& path, std::string& movedTo) {
    for (int n = 1; n <= 99; ++n) {
        fs::path to = path;
        to += n == 1 ? std::string(".moved") : ".moved" + std::to_string(n);
        struct stat entry {};
        if (::lstat(to.c_str(), &entry) == 0 || errno != ENOENT) continue;
        if (::rename(path.c_str(), to.c_str()) != 0) return false;
        movedTo = to.filename().string();
        return true;
    }
    errno = EEXIST;
    return false;
}

// Whether a name is ready for the autosave (a regular file, a folder where one belongs, or
// nothing), and if not why.
struct NameCheck {
    bool ready = true;
    AutosaveState failure = AutosaveState::WORKING;
    int error = 0;
};

NameCheck notReady(int error, NameKind kind) {
    AutosaveState state = stateOfError(error);
    if (state == AutosaveState::WRITE_FAILED)
        state = kind == NameKind::FOLDER ? AutosaveState::NAME_IS_FOLDER : AutosaveState::NAME_NOT_A_FILE;
    return {false, state, error};
}

// Puts the name right for what belongs there (a regular file, or a folder): a symbolic link is
// removed, never followed (with keepLinkedResults, a results file it points to is first copied
// under the name); anything else is moved aside. Each is told. Looks only at the entry itself,
// so nothing can block.
NameCheck putRight(const fs::path& path, bool folder = false, bool keepLinkedResults = false) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) return errno == ENOENT ? NameCheck{} : notReady(errno, NameKind::FILE);
    if (folder ? S_ISDIR(entry.st_mode) : S_ISREG(entry.st_mode)) return {};
    const NameKind kind = kindOf(entry.st_mode);
    const std::string name = path.filename().string();
    if (kind == NameKind::LINK) {
        const std::string target = linkTarget(path);
        bool copied = false;
        if (keepLinkedResults) {
            const ReadResult linked = readResultsFile(path.c_str());
            copied = linked.fault == ReadFault::NONE &&
                     saveResultsAtomically(path.c_str(), linked.table, LinkMode::REPLACE).fault == SaveFault::NONE;
        }
        if (!copied && ::unlink(path.c_str()) != 0) return notReady(errno, kind);
        tell({kind, name, target});
        return {};
    }
    std::string movedTo;
    if (!moveAside(path, movedTo)) return notReady(errno, kind);
    tell({kind, name, movedTo});
    return {};
}

// --- The run marker: this run's and the previous runs' history files, by name --------------

constexpr std::string_view MARKER_HEADER = "resonance autosave history 1";

// Reads the slot's marker: the history files and the number of the run that wrote it last. An
// unknown marker (missing, of the older kind, or not a regular file) knows no files: those found
// are then taken as the previous run's.
void readMarker() {
    autosave.run = 1;
    autosave.history.clear();
    platform::OwnedFile file = openRegularFile(markerPath().c_str(), LinkMode::REPLACE);
    if (!file) return;
    std::array<char, 256> line{};
    const auto next = [&]() -> std::string_view {
        if (std::fgets(line.data(), static_cast<int>(line.size()), file.get()) == nullptr) return {};
        std::string_view text = line.data();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
        return text;
    };
    if (next() != MARKER_HEADER) return;
    const std::string_view runLine = next();
    if (!runLine.starts_with("run ") || !allDigits(runLine.substr(4)) || runLine.size() > 13) return;
    const int lastRun = std::atoi(std::string(runLine.substr(4)).c_str());
    for (std::string_view entry = next(); !entry.empty(); entry = next()) {
        const std::size_t blank = entry.find(' ');
        if (blank == std::string_view::npos || blank > 9 || !allDigits(entry.substr(0, blank))) continue;
        const std::string_view name = entry.substr(blank + 1);
        if (!isHistoryName(name)) continue;
        // No file is of a run later than the marker's last: a number beyond it would never go.
        const int run = std::atoi(std::string(entry.substr(0, blank)).c_str());
        autosave.history.push_back({std::min(run, lastRun), std::string(name)});
    }
    autosave.run = lastRun < INT_MAX - 1 ? lastRun + 1 : lastRun;
}

// Rewrites the marker (atomically, never through a link). A marker that cannot be written
// costs no record: the next run takes the files it does not know as its previous run's.
void writeMarker() {
    std::string text(MARKER_HEADER);
    text += "\nrun " + std::to_string(autosave.run) + "\n";
    for (const HistoryFile& file : autosave.history) text += std::to_string(file.run) + " " + file.name + "\n";
    const fs::path marker = markerPath();
    const NameCheck check = putRight(marker);
    const SaveResult saved =
        check.ready ? saveTextAtomically(marker.c_str(), text, LinkMode::REPLACE) : SaveResult{SaveFault::NONE, 0};
    const int error = check.ready ? saved.systemError : check.error;
    if (!check.ready || saved.fault != SaveFault::NONE) report(lang::tr(CANNOT_WRITE), marker, error);
}

// --- The history --------------------------------------------------------------------------

// The history's names are local time, as the student reads the clock.
std::string historyStamp(std::time_t when) {
    std::tm local{};
    std::array<char, 32> stamp{};
    if (::localtime_r(&when, &local) == nullptr ||
        std::strftime(stamp.data(), stamp.size(), "%m%d-%H%M%S", &local) == 0)
        return "0000-000000";
    return stamp.data();
}

bool listed(const std::string& name) {
    return std::any_of(autosave.history.begin(), autosave.history.end(),
                       [&name](const HistoryFile& file) { return file.name == name; });
}

// A free history name for the time, or the next free second after it, so that every name is
// told apart by its first 11 characters; empty when none is free within an hour.
std::string newHistoryName(std::time_t when) {
    for (int later = 0; later < 3600; ++later) {
        const std::string name = historyStamp(when + later) + ".dat";
        struct stat entry {};
        if (!listed(name) && ::lstat((historyPath() / name).c_str(), &entry) != 0 && errno == ENOENT) return name;
    }
    return {};
}

// The history folder, a real folder of the folder; false (told) when it cannot be had.
bool makeHistoryFolder() {
    const fs::path folder = historyPath();
    const NameCheck check = putRight(folder, true);
    if (!check.ready) {
        fail(lang::tr(CANNOT_KEEP_IN), folder, check.error, check.failure);
        return false;
    }
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        const int error = errno;
        fail(lang::tr(CANNOT_KEEP_IN), folder, error);
        return false;
    }
    return true;
}

// The regular files of the history folder that carry a history name.
std::vector<std::string> historyOnDisk() {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(historyPath(), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code statError;
        if (isHistoryName(name) && fs::is_regular_file(it->symlink_status(statError))) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Removes the oldest history files beyond the limit, none that this run or the one before made:
// every record of the last two runs stays in some file, whatever the clock says.
void pruneHistory() {
    const std::vector<std::string> onDisk = historyOnDisk();
    std::vector<HistoryFile>& list = autosave.history;
    const std::size_t before = list.size();
    std::erase_if(list, [&onDisk](const HistoryFile& file) {
        return !std::binary_search(onDisk.begin(), onDisk.end(), file.name);
    });
    bool changed = list.size() != before;
    // Files the marker does not know (an older naming moved in, a marker lost) count as the
    // previous run's: kept this time, the oldest later.
    std::vector<HistoryFile> unknown;
    for (const std::string& name : onDisk)
        if (!listed(name)) unknown.push_back({autosave.run - 1, name});
    if (!unknown.empty()) {
        list.insert(list.begin(), unknown.begin(), unknown.end());
        changed = true;
    }
    std::size_t left = list.size();
    for (auto it = list.begin(); it != list.end() && left > static_cast<std::size_t>(AUTOSAVE_HISTORY_LIMIT);) {
        if (it->run >= autosave.run - 1 || (::unlink((historyPath() / it->name).c_str()) != 0 && errno != ENOENT)) {
            ++it;
            continue;
        }
        it = list.erase(it);
        --left;
        changed = true;
    }
    if (changed) writeMarker();
}

// Keeps records under a new history name: the table this run last wrote, or (none given) the
// autosave file as the previous run left it. The marker names the file before it is made, so
// that a kill in between costs nothing. False (told) when no history file could be made.
bool keepInHistory(const ResultsTable* table) {
    if (!makeHistoryFolder()) return false;
    const std::string name = newHistoryName(platform::wallClock());
    if (name.empty()) {
        fail(lang::tr(CANNOT_KEEP_IN), historyPath(), EEXIST);
        return false;
    }
    autosave.history.push_back({autosave.run, name});
    writeMarker();
    const fs::path path = historyPath() / name;
    const SaveResult saved = table != nullptr ? saveResultsAtomically(path.c_str(), *table, LinkMode::REPLACE)
                                              : copyFileAtomically(filePath().c_str(), path.c_str(), LinkMode::REPLACE);
    if (saved.fault != SaveFault::NONE) {
        autosave.history.pop_back();
        fail(lang::tr(CANNOT_KEEP_IN), path, saved.systemError);
        return false;
    }
    pruneHistory();
    return true;
}

// History files of the older naming, autosave[-K]-YYYYMMDD-HHMMSS[-N].dat beside the autosave
// file, move into the history folder under the new names (made from their stamps), so that the
// file dialog tells them apart too.
void moveOlderHistory() {
    const std::string prefix = slotName(autosave.slot, "-");
    struct Older {
        std::string stamp;
        int number = 1;
        fs::path path;
        std::tm time{};
    };
    std::vector<Older> found;
    std::error_code error;
    for (fs::directory_iterator it(autosave.directory, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(".dat")) continue;
        const std::string_view rest(name.data() + prefix.size(), name.size() - prefix.size() - 4);
        if (rest.size() < 15 || rest[8] != '-' || !allDigits(rest.substr(0, 8)) || !allDigits(rest.substr(9, 6)))
            continue;
        Older older{std::string(rest.substr(0, 15)), 1, it->path(), {}};
        if (rest.size() > 15) {
            if (rest[15] != '-' || rest.size() > 19 || !allDigits(rest.substr(16))) continue;
            older.number = std::atoi(std::string(rest.substr(16)).c_str());
        }
        std::error_code statError;
        if (!fs::is_regular_file(it->symlink_status(statError))) continue;
        const auto field = [&older](std::size_t at, std::size_t length) {
            return std::atoi(older.stamp.substr(at, length).c_str());
        };
        older.time.tm_year = field(0, 4) - 1900;
        older.time.tm_mon = field(4, 2) - 1;
        older.time.tm_mday = field(6, 2);
        older.time.tm_hour = field(9, 2);
        older.time.tm_min = field(11, 2);
        older.time.tm_sec = field(13, 2);
        older.time.tm_isdst = -1;
        found.push_back(older);
    }
    if (found.empty() || !makeHistoryFolder()) return;
    std::sort(found.begin(), found.end(), [](const Older& a, const Older& b) {
        return a.stamp != b.stamp ? a.stamp < b.stamp : a.number < b.number;
    });
    for (Older& older : found) {
        const std::string name = newHistoryName(std::mktime(&older.time));
        if (!name.empty()) (void)::rename(older.path.c_str(), (historyPath() / name).c_str());
    }
}

// The previous run's file must survive this run's first change: it is kept as a history file
// and copied to autosave-previous.dat. While it cannot be kept, nothing is written over it.
bool keepPreviousRun() {
    if (autosave.previousKept) return true;
    const NameCheck check = putRight(filePath());
    if (!check.ready) {
        fail(lang::tr(CANNOT_KEEP), filePath(), check.error, check.failure);
        return false;
    }
    struct stat entry {};
    if (::lstat(filePath().c_str(), &entry) != 0) {
        if (const int error = errno; error != ENOENT) {
            fail(lang::tr(CANNOT_KEEP), filePath(), error);
            return false;
        }
        autosave.previousKept = true;
        return true;
    }
    if (!keepInHistory(nullptr)) return false;
    autosave.previousKept = true;
    // The history file holds it in any case: a failing copy only costs the familiar name.
    const fs::path previous = previousPath();
    const NameCheck previousCheck = putRight(previous);
    const SaveResult copied = previousCheck.ready
                                  ? copyFileAtomically(filePath().c_str(), previous.c_str(), LinkMode::REPLACE)
                                  : SaveResult{SaveFault::RENAME_FAILED, previousCheck.error};
    if (copied.fault != SaveFault::NONE) report(lang::tr(CANNOT_COPY_TO), previous, copied.systemError);
    return true;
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

void setAutosaveListener(AutosaveListener chosen) { listener = chosen; }

void setNameListener(NameListener chosen) { nameListener = chosen; }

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

std::string autosaveHistoryFolder() { return autosave.on ? historyFolderName(autosave.slot) : std::string(); }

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
    if (kept != platform::StorageFault::NONE) say(withNames(lang::tr(NOT_KEPT_BY_STORAGE), {autosave.shownFile}));
    setState(stateOfStorage(kept));
}

}  // namespace results
