// The results file: the lines it is written with, the reader's rules, and the atomic save.
#include "results/results_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/stdio_file.h"
#include "results/comment_lines.h"

namespace results {

namespace {

// The file is DOS text: every line ends with CR LF, also when written on other systems.
constexpr const char* FIRST_LINE = "// The comments are possible, if // at the beginning of string \r\n";
constexpr const char* SECOND_LINE = "// The number of experiments\r\n";
constexpr const char* COUNT_LINE = "  %d\r\n";
constexpr const char* HEADER_LINE =
    "//       Number       N_zap           Frequancy             RelAmpl        DifferPhaze\r\n";
constexpr const char* ROW_LINE = "\t%d\t%d\t%f\t%f\t%f\r\n";

// A number that the program writes has at most 47 characters (the largest float with six
// decimals); a longer one is refused rather than cut into two numbers.
constexpr std::size_t MAX_NUMBER_LENGTH = 127;
using NumberText = std::array<char, MAX_NUMBER_LENGTH + 2>;

// The blanks that formatted input skips between numbers.
bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Where the reader stands, and where and why it stopped.
struct Scan {
    std::FILE* stream = nullptr;
    ReadFault fault = ReadFault::NONE;
    long faultAt = 0;  // offset of the text that was refused
};

bool fail(Scan& s, ReadFault fault, long at) {
    s.fault = fault;
    s.faultAt = at;
    return false;
}

// Skips blanks and copies the following non-blank text (at most MAX_NUMBER_LENGTH + 1
// characters) into text; start is its offset. False at the end of the file.
bool nextText(Scan& s, NumberText& text, long& start) {
    int c;
    do c = std::getc(s.stream);
    while (c != EOF && isBlank(c));
    if (c == EOF)
        return fail(s, std::ferror(s.stream) ? ReadFault::READ_ERROR : ReadFault::ENDS_EARLY, std::ftell(s.stream));
    std::ungetc(c, s.stream);
    start = std::ftell(s.stream);
    std::size_t length = 0;
    while (length < MAX_NUMBER_LENGTH + 1 && (c = std::getc(s.stream)) != EOF && !isBlank(c))
        text[length++] = static_cast<char>(c);
    text[length] = '\0';
    return true;
}

// After a conversion of used characters: the stream goes on right behind them, as formatted
// input leaves it. Nothing used, or a number longer than the limit, is no number.
bool settle(Scan& s, long start, std::size_t used) {
    if (used == 0 || used > MAX_NUMBER_LENGTH) return fail(s, ReadFault::NOT_A_NUMBER, start);
    if (std::fseek(s.stream, start + static_cast<long>(used), SEEK_SET) != 0)
        return fail(s, ReadFault::READ_ERROR, start);
    return true;
}

// A decimal integer as "%d" reads it; values beyond long are held at its limits. A whole one
// must end where its text ends: "1.5" read as 1 would hand ".5" to the next field and shift
// every number after it.
bool readInteger(Scan& s, long& value, long& start, bool whole = false) {
    NumberText text{};
    if (!nextText(s, text, start)) return false;
    char* end = nullptr;
    value = std::strtol(text.data(), &end, 10);
    if (whole && end != text.data() && *end != '\0') return fail(s, ReadFault::NOT_AN_INTEGER, start);
    return settle(s, start, static_cast<std::size_t>(end - text.data()));
}

// A real in any form that "%f" reads; beyond the range of a float it becomes infinite. exact
// gets the same text in double precision.
bool readReal(Scan& s, float& value, double& exact) {
    NumberText text{};
    long start = 0;
    if (!nextText(s, text, start)) return false;
    char* end = nullptr;
    value = std::strtof(text.data(), &end);
    exact = std::strtod(text.data(), nullptr);
    if (!settle(s, start, static_cast<std::size_t>(end - text.data()))) return false;
    if (!std::isfinite(value)) return fail(s, ReadFault::NOT_FINITE, start);
    return true;
}

// Whatever follows on the line is a remark, however long.
void skipRestOfLine(std::FILE* stream) {
    int c;
    do c = std::getc(stream);
    while (c != EOF && c != '\n');
}

// 1-based number of the line that holds the offset, counting from the offset base.
int32_t lineAt(std::FILE* stream, long base, long offset) {
    if (std::fseek(stream, base, SEEK_SET) != 0) return 0;
    int32_t line = 1;
    for (long at = base; at < offset; ++at) {
        const int c = std::getc(stream);
        if (c == EOF) break;
        if (c == '\n') ++line;
    }
    return line;
}

bool readRows(Scan& s, ResultsTable& table, ExactValues& exact, int16_t count) {
    for (int16_t i = 0; i < count; ++i) {
        long number = 0;
        long chain = 0;
        long start = 0;
        // The record number is not compared with the row's place.
        if (!readInteger(s, number, start, true) || !readInteger(s, chain, start, true)) return false;
        if (chain < 1 || chain > MAX_CHAIN_NUMBER) return fail(s, ReadFault::CHAIN_OUT_OF_RANGE, start);
        table.chainNumber[i] = static_cast<int16_t>(chain);
        if (!readReal(s, table.frequency[i], exact.frequency[i]) ||
            !readReal(s, table.amplitudeRatio[i], exact.amplitudeRatio[i]) ||
            !readReal(s, table.phaseDifference[i], exact.phaseDifference[i]))
            return false;
        skipRestOfLine(s.stream);
    }
    return true;
}

}  // namespace

bool writeResults(std::FILE* stream, const ResultsTable& table) {
    const int16_t count = std::clamp<int16_t>(table.resultCount, 0, MAX_RESULTS);
    bool ok = std::fputs(FIRST_LINE, stream) >= 0 && std::fputs(SECOND_LINE, stream) >= 0 &&
              std::fprintf(stream, COUNT_LINE, count) > 0 && std::fputs(HEADER_LINE, stream) >= 0;
    for (int16_t i = 0; ok && i < count; ++i)
        ok = std::fprintf(stream, ROW_LINE, i + 1, table.chainNumber[i], static_cast<double>(table.frequency[i]),
                          static_cast<double>(table.amplitudeRatio[i]),
                          static_cast<double>(table.phaseDifference[i])) > 0;
    return ok && !std::ferror(stream);
}

const char* faultText(ReadFault fault) {
    switch (fault) {
        case ReadFault::NONE: return "accepted";
        case ReadFault::CANNOT_OPEN: return "cannot be opened";
        case ReadFault::READ_ERROR: return "read error";
        case ReadFault::NO_COUNT: return "no count of records";
        case ReadFault::COUNT_OUT_OF_RANGE: return "count of records out of range";
        case ReadFault::ENDS_EARLY: return "file ends before the last row";
        case ReadFault::NOT_A_NUMBER: return "not a number";
        case ReadFault::NOT_AN_INTEGER: return "not a whole number";
        case ReadFault::NOT_FINITE: return "number not finite";
        case ReadFault::CHAIN_OUT_OF_RANGE: return "chain number out of range";
    }
    return "unknown fault";
}

ReadResult readResults(std::FILE* stream) {
    ReadResult result;
    Scan s{stream};
    const long base = std::ftell(stream);
    if (base < 0) {
        result.fault = ReadFault::READ_ERROR;
        return result;
    }

    skipByteOrderMark(stream);
    skipCommentLines(stream);
    long count = 0;
    long countAt = 0;
    bool ok = readInteger(s, count, countAt);
    if (!ok && s.fault != ReadFault::READ_ERROR) s.fault = ReadFault::NO_COUNT;
    if (ok && (count < 1 || count > MAX_RESULTS)) ok = fail(s, ReadFault::COUNT_OUT_OF_RANGE, countAt);
    if (ok) {
        skipRestOfLine(stream);
        skipCommentLines(stream);
        ok = readRows(s, result.table, result.exact, static_cast<int16_t>(count));
    }
    if (ok && std::ferror(stream)) ok = fail(s, ReadFault::READ_ERROR, std::ftell(stream));

    if (!ok) {
        // Nothing of a rejected file is handed on, not even its complete rows.
        result.table = ResultsTable{};
        result.exact = ExactValues{};
        result.fault = s.fault;
        result.line = lineAt(stream, base, s.faultAt);
        return result;
    }
    ResultsTable& t = result.table;
    t.resultCount = static_cast<int16_t>(count);
    t.lastChainNumber = *std::max_element(t.chainNumber.begin(), t.chainNumber.begin() + t.resultCount);
    return result;
}

platform::OwnedFile openRegularFile(const char* path, LinkMode links) {
    // A pipe would wait for a writer for ever and a device may act on being opened: the kind is
    // checked first, and the open cannot block should the name change in between.
    const bool follow = links == LinkMode::FOLLOW;
    struct stat entry {};
    if ((follow ? ::stat(path, &entry) : ::lstat(path, &entry)) != 0) return nullptr;
    if (!S_ISREG(entry.st_mode)) {
        errno = S_ISDIR(entry.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) return nullptr;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return platform::OwnedFile(stream);
}

ReadResult readResultsFile(const char* path) {
    ReadResult result;
    platform::OwnedFile file = openRegularFile(path);
    if (!file) {
        result.fault = ReadFault::CANNOT_OPEN;
        return result;
    }
    return readResults(file.get());
}

namespace {

// A temporary file that is removed again unless it has been renamed into place.
struct TemporaryFile {
    std::string name;
    bool renamed = false;
    ~TemporaryFile() {
        if (!name.empty() && !renamed) ::unlink(name.c_str());
    }
};

// The file being replaced keeps its permissions; a new file (or one in place of a link that is
// replaced) gets those that creating it with "w" would give.
mode_t permissionsFor(const std::string& target) {
    struct stat old {};
    if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 0777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A file the program cannot read back is no saved file, whatever the mask says.
    return (0666 & ~mask) | S_IRUSR | S_IWUSR;
}

// Makes the rename itself last through a power failure; the file is in place either way.
void syncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

SaveResult failed(SaveFault fault, int error) { return {fault, error}; }

// The process number in one of our temporary names, or -1 when the name is not one.
long ownerOfTemporary(std::string_view name) {
    constexpr std::string_view prefix = TEMPORARY_PREFIX;
    if (name.size() != TEMPORARY_NAME_LENGTH || !name.starts_with(prefix)) return -1;
    const std::string_view digits = name.substr(prefix.size(), 7);
    if (name[prefix.size() + 7] != '-') return -1;
    long pid = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return -1;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

// Temporary names of the program's earlier versions: "." + the file's name + six characters.
bool isOldAutosaveTemporary(std::string_view name) {
    for (const std::string_view file : {".autosave.dat.", ".autosave-previous.dat."}) {
        if (name.size() == file.size() + 6 && name.starts_with(file)) return true;
    }
    return false;
}

}  // namespace

// A hidden name, so that the file dialog does not list it, of one length for every target: a
// name that is legal is never refused because its temporary one would be too long. The process
// number says whose it is, so that one left by a killed program can be told and removed.
std::string temporaryNameTemplate() {
    std::array<char, TEMPORARY_NAME_LENGTH + 1> name{};
    std::snprintf(name.data(), name.size(), "%s%07lu-XXXXXX", TEMPORARY_PREFIX,
                  static_cast<unsigned long>(::getpid()) % 10'000'000UL);
    return name.data();
}

namespace {

// The atomic save, whatever the bytes: write(stream) fills the temporary file.
template <typename Write>
SaveResult saveWith(const char* path, LinkMode links, Write write) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path target = path;
    struct stat entry {};
    const bool isLink = ::lstat(path, &entry) == 0 && S_ISLNK(entry.st_mode);
    // Writing through a link replaces what it points at, as opening the name for writing would;
    // or the rename replaces the link itself, and nothing outside its folder is written.
    if (isLink && links == LinkMode::FOLLOW) {
        const fs::path resolved = fs::canonical(target, error);
        if (!error) target = resolved;
    }
    // A write-protected file stays as it is, as when the name was opened for writing.
    if (!(isLink && links == LinkMode::REPLACE) && ::access(target.c_str(), F_OK) == 0 &&
        ::access(target.c_str(), W_OK) != 0)
        return failed(SaveFault::NOT_WRITABLE, errno);
    fs::path directory = target.parent_path();
    if (directory.empty()) directory = ".";
    TemporaryFile temporary{(directory / temporaryNameTemplate()).string()};

    const int fd = ::mkstemp(temporary.name.data());
    if (fd < 0) {
        const int e = errno;
        temporary.name.clear();
        return failed(SaveFault::CANNOT_CREATE, e);
    }
    (void)::fchmod(fd, permissionsFor(target.string()));
    platform::OwnedFile file(::fdopen(fd, "wb"));
    if (!file) {
        const int e = errno;
        ::close(fd);
        return failed(SaveFault::CANNOT_CREATE, e);
    }

    errno = 0;
    if (!write(file.get()) || std::fflush(file.get()) != 0) return failed(SaveFault::WRITE_FAILED, errno);
    if (::fsync(::fileno(file.get())) != 0) return failed(SaveFault::SYNC_FAILED, errno);
    if (std::fclose(file.release()) != 0) return failed(SaveFault::WRITE_FAILED, errno);
    if (std::rename(temporary.name.c_str(), target.c_str()) != 0) return failed(SaveFault::RENAME_FAILED, errno);
    temporary.renamed = true;
    syncDirectory(directory.string());
    return {};
}

}  // namespace

SaveResult saveResultsAtomically(const char* path, const ResultsTable& table, LinkMode links) {
    return saveWith(path, links, [&table](std::FILE* stream) { return writeResults(stream, table); });
}

SaveResult saveTextAtomically(const char* path, const std::string& text, LinkMode links) {
    return saveWith(path, links, [&text](std::FILE* stream) {
        return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    });
}

SaveResult copyFileAtomically(const char* from, const char* to, LinkMode links) {
    platform::OwnedFile source = openRegularFile(from, links);
    if (!source) return failed(SaveFault::CANNOT_CREATE, errno);
    std::string bytes;
    std::array<char, 4096> block{};
    for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), source.get())) > 0;)
        bytes.append(block.data(), n);
    if (std::ferror(source.get())) return failed(SaveFault::WRITE_FAILED, EIO);
    return saveWith(to, links, [&bytes](std::FILE* stream) {
        return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    });
}

int removeStaleTemporaries(const char* directory) {
    namespace fs = std::filesystem;
    std::error_code error;
    int removed = 0;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const long owner = ownerOfTemporary(name);
        // Only a program that has ended leaves one for good; a live one is between two steps.
        const bool stale =
            owner >= 0 ? ::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH : isOldAutosaveTemporary(name);
        if (stale && fs::is_regular_file(it->symlink_status(error)) && fs::remove(it->path(), error)) ++removed;
    }
    return removed;
}

}  // namespace results
