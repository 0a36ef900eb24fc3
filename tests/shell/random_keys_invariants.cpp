// The checks of the random-key walk.
#include "random_keys_invariants.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "backends/headless/harness.h"
#include "experiment/frequency_selection.h"
#include "experiment/signals.h"
#include "results/autosave.h"
#include "results/results_file.h"

namespace random_keys {

namespace {

// The lines a save of the table writes.
std::string savedLines(const results::ResultsTable& table) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    results::writeResults(out, table);
    std::fclose(out);
    std::string lines(text, size);
    std::free(text);
    return lines;
}

// A record as a results file keeps it: what it says, with the six decimals of the file.
std::set<std::string> recordTexts(const results::ResultsTable& table) {
    std::set<std::string> records;
    for (int16_t i = 0; i < table.resultCount; ++i) {
        char text[200];
        std::snprintf(text, sizeof text, "%d %f %f %f", table.chainNumber[i], table.frequency[i],
                      table.amplitudeRatio[i], table.phaseDifference[i]);
        records.insert(text);
    }
    return records;
}

}  // namespace

void Invariants::startRun(const std::filesystem::path& root) {
    root_ = root;
    lastNowUs_ = 0;
    lastTable_ = results::resultsTable;
    lastExperimentCount_ = experiment::signalSet.experimentCount;
    loadDialogOpen_ = false;
    runStartAutosave_ = stateOf(root_ / results::AUTOSAVE_FILE);
    runStartAutosaveLines_ = contentOf(root_ / results::AUTOSAVE_FILE);
    runStartPrevious_ = stateOf(root_ / results::AUTOSAVE_PREVIOUS_FILE);
    lastAutosave_ = runStartAutosave_;
    previousRunRecords_ = std::move(runRecords_);
    runRecords_ = recordTexts(results::resultsTable);
    autosaveTouched_ = false;
    tableChangedInRun_ = false;
}

void Invariants::check(const ScreenRecogniser& screens, std::ostringstream& problem) {
    const results::ResultsTable& table = results::resultsTable;
    countChange(screens, problem);
    if (table.resultCount < 0 || table.resultCount > results::MAX_RESULTS)
        problem << "results count " << table.resultCount << "; ";
    else
        for (int i = 0; i < table.resultCount; ++i)
            if (table.chainNumber[i] < 1 || table.chainNumber[i] > table.lastChainNumber) {
                problem << "record " << i + 1 << " in chain " << table.chainNumber[i] << " of " << table.lastChainNumber
                        << "; ";
                break;
            }
    const int f = experiment::generatorFrequency;
    if (f < experiment::frequencyRange.minimum || f > experiment::frequencyRange.maximum)
        problem << "generator frequency " << f << "; ";
    if (experiment::signalSet.freshData != 0 && experiment::signalSet.freshData != 1)
        problem << "freshData " << experiment::signalSet.freshData << "; ";
    const uint64_t now = headless::nowUs();
    if (now < lastNowUs_) problem << "time went back from " << lastNowUs_ << " to " << now << " us; ";
    lastNowUs_ = now;
    checkAutosave(problem);
}

// Tells what the keys since the last request did to the records, and checks a recording and a
// full table's refusal.
void Invariants::countChange(const ScreenRecogniser& screens, std::ostringstream& problem) {
    const results::ResultsTable& table = results::resultsTable;
    const results::ResultsTable& before = lastTable_;
    const int16_t n = table.resultCount;
    const auto sameRecord = [&](int i, int j) {
        return table.chainNumber[i] == before.chainNumber[j] && table.frequency[i] == before.frequency[j] &&
               table.amplitudeRatio[i] == before.amplitudeRatio[j] &&
               table.phaseDifference[i] == before.phaseDifference[j];
    };
    int differing = 0;
    for (int i = 0; i < std::min(n, before.resultCount); ++i) differing += !sameRecord(i, i);
    const int16_t experiments = experiment::signalSet.experimentCount;
    const int16_t fresh = experiment::signalSet.freshData;
    tableChangedNow_ = n != before.resultCount || differing != 0 || table.lastChainNumber != before.lastChainNumber;
    // A load comes out of the load dialog and sets the experiment count to the records loaded.
    const Screen screen = screens.screen();
    const bool loadDialog = loadDialogOpen_ || screens.seenNow(Landmark::LOAD_DIALOG);
    loadDialogOpen_ = screen == Screen::LOAD_DIALOG || (loadDialogOpen_ && screen == Screen::OTHER);
    const bool loaded = tableChangedNow_ && loadDialog && experiments == n;
    if (loaded) {
        ++counts_.replaced;
    } else if (n == before.resultCount + 1 && differing == 0) {
        ++counts_.recorded;
        if (n == results::MAX_RESULTS) ++counts_.filledByRecording;
        if (fresh != 0) problem << "freshData " << fresh << " after recording; ";
    } else if (n == before.resultCount - 1) {
        ++counts_.deleted;
    } else if (n == before.resultCount && differing == 1) {
        ++counts_.rechained;
    } else if (tableChangedNow_) {
        ++counts_.several;  // keys typed ahead did more than one thing
    }
    // The full table refuses the result: nothing stored, the experiment still to be recorded.
    // Checked while the refusal is the last thing on the screen (keys typed ahead may have
    // gone on to other screens).
    if (screen == Screen::FULL_TABLE) {
        ++counts_.refusalsChecked;
        if (n != results::MAX_RESULTS || tableChangedNow_ || fresh != 1)
            problem << "full-table refusal with " << n << " records, the table "
                    << (tableChangedNow_ ? "changed" : "unchanged") << ", freshData " << fresh << "; ";
    }
    counts_.mostRecords = std::max(counts_.mostRecords, n);
    tableChangedInRun_ = tableChangedInRun_ || tableChangedNow_;
    if (experiments == lastExperimentCount_ + 1) ++counts_.kept;
    lastExperimentCount_ = experiments;
    lastTable_ = table;
}

// autosave.dat in the directory the program started in holds the table as a save would write
// it, or is absent while the table is empty, from the first change of a run on; the file of the
// run before is then autosave-previous.dat. Read again only when the table or the file changed.
void Invariants::checkAutosave(std::ostringstream& problem) {
    const std::filesystem::path file = root_ / results::AUTOSAVE_FILE;
    const FileState state = stateOf(file);
    const bool changed = state != lastAutosave_ || tableChangedNow_;
    lastAutosave_ = state;
    if (!autosaveTouched_ && state != runStartAutosave_) {
        autosaveTouched_ = true;
        const std::filesystem::path previous = root_ / results::AUTOSAVE_PREVIOUS_FILE;
        if (runStartAutosave_.exists ? contentOf(previous) != runStartAutosaveLines_
                                     : stateOf(previous) != runStartPrevious_)
            problem << "the previous run's autosave is not kept in " << results::AUTOSAVE_PREVIOUS_FILE << "; ";
    }
    const results::ResultsTable& table = results::resultsTable;
    // The records change only with the table; formatting 300 of them at every key would not be cheap.
    if (tableChangedNow_) runRecords_.merge(recordTexts(table));
    if (changed) checkNothingLost(problem);
    if (!changed || !(autosaveTouched_ || tableChangedInRun_)) return;
    if (table.resultCount == 0) {
        // The autosave removes its file; only a save by hand under that name (F10 after the
        // last record was deleted) writes the empty table.
        if (state.exists && contentOf(file) != savedLines(table))
            problem << "autosave.dat present with an empty table; ";
        return;
    }
    if (!state.exists) {
        problem << "no autosave.dat with " << table.resultCount << " records; ";
        return;
    }
    if (contentOf(file) != savedLines(table)) problem << "autosave.dat differs from the table; ";
    const results::ReadResult read = results::readResultsFile(file.c_str());
    if (read.fault != results::ReadFault::NONE || read.table.resultCount != table.resultCount ||
        !std::equal(table.chainNumber.begin(), table.chainNumber.begin() + table.resultCount,
                    read.table.chainNumber.begin()))
        problem << "autosave.dat does not read back as the table (" << results::faultText(read.fault) << "); ";
}

// Every record of this run and of the run before is in one of the autosave's files (its file,
// the previous run's copy, its history folder), whatever was deleted, changed or loaded.
void Invariants::checkNothingLost(std::ostringstream& problem) const {
    std::set<std::string> kept;
    for (const std::filesystem::path& folder : {root_, root_ / results::AUTOSAVE_HISTORY_FOLDER}) {
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if ((folder == root_ && !name.starts_with("autosave")) || !name.ends_with(".dat")) continue;
            const results::ReadResult read = results::readResultsFile(it->path().c_str());
            if (read.fault == results::ReadFault::NONE) kept.merge(recordTexts(read.table));
        }
    }
    for (const auto* records : {&previousRunRecords_, &runRecords_})
        for (const std::string& record : *records)
            if (kept.count(record) == 0) {
                problem << "record " << record << (records == &runRecords_ ? " of this run" : " of the run before")
                        << " is in no autosave file; ";
                return;
            }
}

std::string Invariants::summary() const {
    const TableCounts& c = counts_;
    char text[400];
    std::snprintf(text, sizeof text,
                  "experiments kept %zu, recorded %zu, deleted %zu, chain changed %zu, tables loaded %zu, several "
                  "at once %zu, most records %d, tables filled by recording %zu, refusals checked %zu",
                  c.kept, c.recorded, c.deleted, c.rechained, c.replaced, c.several, c.mostRecords, c.filledByRecording,
                  c.refusalsChecked);
    return text;
}

}  // namespace random_keys
