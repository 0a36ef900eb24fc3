// The autosave's history: the files a change would drop records of, kept in the slot's history
// folder under the time they were kept, and the run marker that says which run made which, so
// that no clock decides what is kept.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/lang.h"
#include "platform/stdio_file.h"
#include "platform/storage.h"
#include "results/private/autosave_parts.h"
#include "results/results_file.h"

namespace results::autosaving {
namespace {

constexpr const char* CANNOT_KEEP = lang::mark("автосохранение: нельзя сохранить копию %s: %s");
constexpr const char* CANNOT_KEEP_IN = lang::mark("автосохранение: нельзя сохранить копию в %s: %s");
constexpr const char* CANNOT_COPY_TO = lang::mark("автосохранение: нельзя скопировать в %s: %s");

constexpr std::string_view MARKER_HEADER = "resonance autosave history 1";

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

// The history's names are local time, as the student reads the clock: MMDD-HHMMSS. Written out
// by hand rather than by strftime, which would bring the web page a script of its own.
std::string historyStamp(std::time_t when) {
    std::tm local{};
    std::array<char, 32> stamp{};
    if (::localtime_r(&when, &local) == nullptr ||
        std::snprintf(stamp.data(), stamp.size(), "%02d%02d-%02d%02d%02d", local.tm_mon + 1, local.tm_mday,
                      local.tm_hour, local.tm_min, local.tm_sec) != 11)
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

}  // namespace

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

}  // namespace results::autosaving
