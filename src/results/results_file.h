// The results file: writing a results table in the file's format, reading one back, and saving it
// so that a failing disk never destroys the earlier file.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/stdio_file.h"
#include "results/results_table.h"

namespace results {

// Writes the records 0..resultCount-1 as the file's lines, CR LF ended; false when the stream
// reported an error (the stream is not flushed: a full disk may show only at the flush).
bool writeResults(std::FILE* stream, const ResultsTable& table);

// Why a file was rejected.
enum class ReadFault : uint8_t {
    NONE,
    CANNOT_OPEN,         // missing, not a regular file, or not readable
    READ_ERROR,          // the stream reported an error
    NO_COUNT,            // no integer where the count belongs
    COUNT_OUT_OF_RANGE,  // count outside 1..MAX_RESULTS
    ENDS_EARLY,          // the file ends before the last row is complete
    NOT_A_NUMBER,        // text where a number belongs
    NOT_AN_INTEGER,      // a record or chain number with a fraction or other text right after it
    NOT_FINITE,          // infinity, NaN, or beyond the range of a float
    CHAIN_OUT_OF_RANGE,  // chain number outside 1..MAX_CHAIN_NUMBER
};

// Name of a fault for messages outside the program's screens, e.g. "chain number out of range".
const char* faultText(ReadFault fault);

// The three reals of every row in double precision, as the file writes them; the table holds
// them as floats, which widen 162.400000 to 162.399994.
struct ExactValues {
    std::array<double, MAX_RESULTS> frequency{}, amplitudeRatio{}, phaseDifference{};
};

// What a read gave. Accepted (fault NONE): table holds the file's rows as records 0..N-1,
// resultCount N and lastChainNumber the largest chain number. Rejected: table is empty and line
// is the 1-based line at which reading failed (one past the last line when the file ends early,
// 0 when it could not be opened).
struct ReadResult {
    ReadFault fault = ReadFault::NONE;
    int32_t line = 0;
    ResultsTable table{};
    ExactValues exact{};  // of records 0..N-1, empty when rejected
};

// Reads a results file from a seekable stream opened in binary mode; CR LF and LF line ends,
// comment lines before the count and before the first row, and a leading UTF-8 byte order mark
// are accepted. The stream is left somewhere after what was read.
ReadResult readResults(std::FILE* stream);
// The same for the file of that name (only a regular file is opened, see openRegularFile).
ReadResult readResultsFile(const char* path);

// How a name that is a symbolic link is treated.
enum class LinkMode : uint8_t {
    FOLLOW,   // as opening the name would: the file it points to is read or replaced
    REPLACE,  // never through it: a read refuses it, a save replaces the link itself
};

// Opens a regular file for reading in binary mode, never blocking: a pipe, a device or a folder
// of that name is refused before anything opens it (errno EISDIR or EINVAL), and so is a
// symbolic link unless links are followed. Null when it cannot be had, errno saying why.
platform::OwnedFile openRegularFile(const char* path, LinkMode links = LinkMode::FOLLOW);

// Why a save failed; the file of that name is then as it was before.
enum class SaveFault : uint8_t {
    NONE,
    NOT_WRITABLE,   // the file exists and may not be written (write-protected, read-only disk)
    CANNOT_CREATE,  // no temporary file in the file's directory (read-only, missing, full)
    WRITE_FAILED,   // writing or flushing the temporary file failed (full disk)
    SYNC_FAILED,    // the temporary file could not be synced to the disk
    RENAME_FAILED,  // the temporary file could not replace the file (e.g. a directory of that name)
};

struct SaveResult {
    SaveFault fault = SaveFault::NONE;
    int systemError = 0;  // errno of the failed step, 0 on success
};

// Saves the table under path: writes a temporary file in the same directory, flushes and syncs
// it, then renames it over path. On any failure the temporary file is removed. A symbolic link
// of that name is kept and its target replaced (FOLLOW), or replaced itself by the file
// (REPLACE). The name appears whole or not at all.
SaveResult saveResultsAtomically(const char* path, const ResultsTable& table, LinkMode links = LinkMode::FOLLOW);
// The same for a byte-for-byte copy of the regular file from (CANNOT_CREATE when it cannot be
// read); the mode applies to both names.
SaveResult copyFileAtomically(const char* from, const char* to, LinkMode links = LinkMode::FOLLOW);
// The same for a file of the given bytes.
SaveResult saveTextAtomically(const char* path, const std::string& text, LinkMode links = LinkMode::FOLLOW);

// The temporary files of a save are hidden, of one length whatever the file's name, and carry
// the saving program's process number: ".resonance-PPPPPPP-XXXXXX".
constexpr const char* TEMPORARY_PREFIX = ".resonance-";
constexpr std::size_t TEMPORARY_NAME_LENGTH = 25;
// A name of that pattern for mkstemp, which fills in the last six characters.
std::string temporaryNameTemplate();

// Removes the temporary files that programs which have ended (killed in the middle of a save)
// left in the directory, also those of the autosave's earlier naming; returns how many.
int removeStaleTemporaries(const char* directory);

}  // namespace results
