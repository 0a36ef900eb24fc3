// Autosave: the results table rewritten to a file after every change, so that a closed window,
// a crash or a forgotten save loses no result.
#pragma once

namespace results {

constexpr const char* AUTOSAVE_FILE = "autosave.dat";
// The previous run's autosave, kept when this run first changes the table.
constexpr const char* AUTOSAVE_PREVIOUS_FILE = "autosave-previous.dat";

// Switches autosaving on, writing into the directory; it is off until then, so that tests
// write no file unless they ask. The first change afterwards first moves an existing autosave
// file to the previous file.
void startAutosave(const char* directory = ".");
void stopAutosave();

// Called after every change of resultsTable: rewrites the autosave file atomically in the
// results-file format, or removes it when the table is empty (a file without records is no
// results file). Nothing when autosave is off. A failure prints one line on the standard error
// stream and changes nothing else: the screens go on.
void tableChanged();

}  // namespace results
