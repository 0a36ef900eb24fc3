// Autosave of the results table.
#include "results/autosave.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "results/results_file.h"
#include "results/results_table.h"

namespace results {

namespace {

struct Autosave {
    bool on = false;
    bool previousKept = false;  // the previous run's file has been moved aside (or there was none)
    std::string file;
    std::string previousFile;
};

Autosave autosave{};

// One line on the standard error stream: the screens show nothing, the lab goes on.
void report(const char* what, int error) {
    std::fprintf(stderr, "resonance: autosave: cannot %s %s: %s\n", what, autosave.file.c_str(), std::strerror(error));
}

// The previous run's results must survive this run's first record: while they cannot be moved
// aside, nothing is written over them.
bool keepPreviousFile() {
    if (autosave.previousKept) return true;
    struct stat entry {};
    if (::lstat(autosave.file.c_str(), &entry) != 0 && errno == ENOENT) {
        autosave.previousKept = true;
        return true;
    }
    if (std::rename(autosave.file.c_str(), autosave.previousFile.c_str()) != 0) {
        report("move aside", errno);
        return false;
    }
    autosave.previousKept = true;
    return true;
}

}  // namespace

void startAutosave(const char* directory) {
    // In the current directory the messages name the file as the student knows it.
    const std::filesystem::path dir = std::string_view(directory) == "." ? "" : directory;
    autosave = Autosave{true, false, (dir / AUTOSAVE_FILE).string(), (dir / AUTOSAVE_PREVIOUS_FILE).string()};
}

void stopAutosave() { autosave = Autosave{}; }

void tableChanged() {
    if (!autosave.on || !keepPreviousFile()) return;
    if (resultsTable.resultCount <= 0) {
        if (std::remove(autosave.file.c_str()) != 0 && errno != ENOENT) report("remove", errno);
        return;
    }
    const SaveResult saved = saveResultsAtomically(autosave.file.c_str(), resultsTable);
    if (saved.fault != SaveFault::NONE) report("write", saved.systemError);
}

}  // namespace results
