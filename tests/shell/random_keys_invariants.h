// What must hold at every key the program asks for during the random-key walk: the records
// change by one thing at a time, a full table refuses a result, autosave.dat is the table and
// no record is lost from the autosave's files, the clock never goes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "random_keys_lab.h"
#include "random_keys_screens.h"
#include "results/results_table.h"

namespace random_keys {

// What the records did between two key requests, counted for the summary line.
struct TableCounts {
    std::size_t kept = 0;               // experiments kept (experimentCount one up)
    std::size_t recorded = 0;           // one record more, the others as they were
    std::size_t deleted = 0;            // one record less
    std::size_t rechained = 0;          // the same records, one in another chain
    std::size_t replaced = 0;           // a load
    std::size_t filledByRecording = 0;  // records that made the table full
    std::size_t refusalsChecked = 0;    // full-table refusals seen with nothing after them
    std::size_t several = 0;            // more than one of these between two key requests
    int16_t mostRecords = 0;
};

class Invariants {
public:
    // The program starts again in root (after the program state was reset): the checks that
    // span one run of it start again.
    void startRun(const std::filesystem::path& root);
    // At a key request, with the screens read from what was drawn since the last one: what the
    // keys did, and each thing that does not hold appended to problem.
    void check(const ScreenRecogniser& screens, std::ostringstream& problem);

    const TableCounts& counts() const { return counts_; }
    std::string summary() const;

private:
    void countChange(const ScreenRecogniser& screens, std::ostringstream& problem);
    void checkAutosave(std::ostringstream& problem);
    void checkNothingLost(std::ostringstream& problem) const;

    std::filesystem::path root_;
    uint64_t lastNowUs_ = 0;
    TableCounts counts_;
    results::ResultsTable lastTable_{};
    int16_t lastExperimentCount_ = 0;
    bool tableChangedNow_ = false;
    bool loadDialogOpen_ = false;
    bool tableChangedInRun_ = false;
    bool autosaveTouched_ = false;
    FileState runStartAutosave_;
    std::string runStartAutosaveLines_;
    FileState runStartPrevious_;
    FileState lastAutosave_;
    std::set<std::string> runRecords_;          // every record the table held in this program run
    std::set<std::string> previousRunRecords_;  // and in the run before
};

}  // namespace random_keys
