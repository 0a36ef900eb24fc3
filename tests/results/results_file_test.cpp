// The results file: the written lines byte for byte, the reader's rules as one table of files, and
// saves that fail on a full or read-only disk without touching the earlier file.
#include "results/results_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "results_fixture.h"
#include "support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;
using results::ReadFault;
using results::ResultRecord;
using results::ResultsTable;
using results::SaveFault;
using results_test::contentOf;
using results_test::NOBODY;
using results_test::writtenLines;

// These texts are compared byte for byte, so their spelling and spacing belong to the format. The
// first one ends in a blank, which counts among its 63 characters.
const std::string FIRST_LINE = "// The comments are possible, if // at the beginning of string ";
const std::string HEADER = "//       Number       N_zap           Frequancy             RelAmpl        DifferPhaze";
const std::string HEAD = FIRST_LINE + "\r\n// The number of experiments\r\n";

// Fills the rows in the order given and leaves lastChainNumber as constructed, since the written
// lines do not contain it. The caller must stay within the table's capacity, as nothing here
// checks it.
ResultsTable tableOf(std::initializer_list<ResultRecord> records) {
    ResultsTable t;
    for (const ResultRecord& r : records) {
        t.chainNumber[t.resultCount] = r.chainNumber;
        t.frequency[t.resultCount] = r.frequency;
        t.amplitudeRatio[t.resultCount] = r.amplitudeRatio;
        t.phaseDifference[t.resultCount] = r.phaseDifference;
        ++t.resultCount;
    }
    return t;
}

// Runs the reader on text held in memory. The size is passed explicitly, and the rewind is
// required between writing and reading the same stream. It also puts the reader at the first byte,
// so that its line numbers start at 1.
results::ReadResult readText(const std::string& text) {
    std::FILE* in = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), in);
    std::rewind(in);
    results::ReadResult result = results::readResults(in);
    std::fclose(in);
    return result;
}

// Compares the whole columns, not just the rows below the count, so a row that was read before the
// fault and left behind is found as well.
void expectEmpty(const ResultsTable& t) {
    EXPECT_EQ(t.resultCount, 0);
    EXPECT_EQ(t.lastChainNumber, 0);
    EXPECT_EQ(t.chainNumber, decltype(t.chainNumber){});
    EXPECT_EQ(t.frequency, decltype(t.frequency){});
    EXPECT_EQ(t.amplitudeRatio, decltype(t.amplitudeRatio){});
    EXPECT_EQ(t.phaseDifference, decltype(t.phaseDifference){});
}

// The floats are compared exactly, so expected values must be the floats nearest to the digits in
// the file. The chain counter must be the highest chain among the records wherever it stands:
// chains 999 and 1 give 999.
void expectRecords(const ResultsTable& t, const std::vector<ResultRecord>& records) {
    // Stops here on a wrong count, before the loop compares rows that were not read.
    ASSERT_EQ(t.resultCount, static_cast<int16_t>(records.size()));
    int16_t highest = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.chainNumber[i], records[i].chainNumber);
        EXPECT_EQ(t.frequency[i], records[i].frequency);
        EXPECT_EQ(t.amplitudeRatio[i], records[i].amplitudeRatio);
        EXPECT_EQ(t.phaseDifference[i], records[i].phaseDifference);
        highest = std::max(highest, records[i].chainNumber);
    }
    EXPECT_EQ(t.lastChainNumber, highest);
}

TEST(ResultsFile, WritesTheLinesOfTheFormatByteForByte) {
    ASSERT_EQ(FIRST_LINE.size(), 63u);
    ASSERT_EQ(HEADER.size(), 86u);
    // The second record has the lower chain, which tells the two leading columns apart: the first
    // is the position in the table (1, 2), the second the chain (2, 1). The count is padded to
    // three characters, so 2 is written as two blanks and the digit.
    const auto lines = writtenLines(tableOf({{2, 250.0f, 0.5f, -45.0f}, {1, 99.5f, 1.25f, 30.125f}}));
    EXPECT_EQ(lines, HEAD + "  2\r\n" + HEADER + "\r\n" + "\t1\t2\t250.000000\t0.500000\t-45.000000\r\n" +
                         "\t2\t1\t99.500000\t1.250000\t30.125000\r\n");
}

TEST(ResultsFile, WritingToAFullDeviceIsReported) {
    ResultsTable full;
    // A row takes at least 33 bytes, so 300 rows make nearly 10 KB, more than a usual stream
    // buffer of 4 KB. The device refuses every write, and the writer has to report that itself,
    // because the result of fclose is not looked at.
    full.resultCount = results::MAX_RESULTS;
    std::FILE* out = std::fopen("/dev/full", "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(results::writeResults(out, full));
    std::fclose(out);
}

// One file and what the reader must make of it. With a fault the records stay empty, because a
// rejected file must leave nothing in the table.
struct ReadCase {
    const char* name;
    std::string text;
    ReadFault fault;
    // Counted from 1 over all lines, comments included, and 0 without a fault. When something is
    // missing at the end, it is the line where it would have stood: a count of 3 followed by two
    // rows gives 4, an empty file gives 1.
    int32_t line;  // of the fault
    std::vector<ResultRecord> records;
};

// These rows and TWO describe the same records and must change together. All their values are
// exact in binary, so the text and the float agree without rounding.
const std::string ROW_1 = "\t1\t2\t250.000000\t0.500000\t-45.000000\r\n";
const std::string ROW_2 = "\t2\t3\t300.000000\t0.250000\t-60.000000\r\n";
const std::vector<ResultRecord> TWO = {{2, 250.0f, 0.5f, -45.0f}, {3, 300.0f, 0.25f, -60.0f}};
const std::string LONG_COMMENT = "//" + std::string(200, 'x') + "\r\n";

std::string withRow(const char* row) { return "1\r\n" + std::string(row) + "\r\n"; }

// A table filled to its limit, with the highest chain number that is accepted in each row. The
// case with count 301 overwrites the first three characters and adds a row, so that the rows match
// the count and only the limit can reject the file.
std::string fullFile() {
    std::string text = "300\r\n";
    for (int i = 1; i <= 300; ++i) {
        text += '\t';
        text += std::to_string(i);
        text += "\t999\t1.5\t2.5\t-3.5\r\n";
    }
    return text;
}

// clang-format off
const ReadCase READ_CASES[] = {
    {"the program's own lines", HEAD + "  2\r\n" + HEADER + "\r\n" + ROW_1 + ROW_2, ReadFault::NONE, 0, TWO},
    {"no comment lines", "2\r\n" + ROW_1 + ROW_2, ReadFault::NONE, 0, TWO},
    {"comments before the count and before the rows, a remark after the count",
     "// a\r\n//\r\n  2   two records\r\n// b\r\n//c\r\n" + ROW_1 + ROW_2, ReadFault::NONE, 0, TWO},
    {"comment lines longer than 80 characters", LONG_COMMENT + "2\r\n" + LONG_COMMENT + ROW_1 + ROW_2,
     ReadFault::NONE, 0, TWO},
    {"comment lines after the last row", "2\r\n" + ROW_1 + ROW_2 + "// the end\r\n", ReadFault::NONE, 0, TWO},
    {"rows numbered 7 and 9 are records 1 and 2",
     "2\r\n\t7\t2\t250.0\t0.5\t-45.0\r\n\t9\t3\t300.0\t0.25\t-60.0\r\n", ReadFault::NONE, 0, TWO},
    {"numbers across line ends, blanks and the forms of %f",
     "2\r\n 1   2\r\n+2.5e2\t.5 -4.5E+1\n2\n3\n300.\n25e-2\n-60\n", ReadFault::NONE, 0, TWO},
    {"a remark after a row, longer than a line buffer",
     "2\r\n\t1\t2\t250\t0.5\t-45 " + std::string(120, 'r') + "\r\n" + ROW_2, ReadFault::NONE, 0, TWO},
    {"a remark right after the fifth number", "1\r\n\t1\t2\t250\t0.5\t-45deg\r\n", ReadFault::NONE, 0, {TWO[0]}},
    {"a byte order mark", "\xEF\xBB\xBF// saved by an editor\r\n2\r\n" + ROW_1 + ROW_2, ReadFault::NONE, 0, TWO},
    {"a byte order mark before the count", "\xEF\xBB\xBF" "2\r\n" + ROW_1 + ROW_2, ReadFault::NONE, 0, TWO},
    {"line feeds only", "// a\n2\n// b\n\t1\t2\t250.0\t0.5\t-45.0\n\t2\t3\t300.0\t0.25\t-60.0\n", ReadFault::NONE, 0,
     TWO},
    {"no line end at the end", "1\r\n\t1\t2\t250\t0.5\t-45", ReadFault::NONE, 0, {TWO[0]}},
    {"chain 999 and chain 1", "2\r\n1 999 1 1 1\r\n2 1 2 2 2\r\n", ReadFault::NONE, 0,
     {{999, 1.0f, 1.0f, 1.0f}, {1, 2.0f, 2.0f, 2.0f}}},

    {"count 0", "// a\r\n// b\r\n  0\r\n", ReadFault::COUNT_OUT_OF_RANGE, 3, {}},
    {"count -1", "-1\r\n" + ROW_1, ReadFault::COUNT_OUT_OF_RANGE, 1, {}},
    {"count 301", fullFile().replace(0, 3, "301") + ROW_1, ReadFault::COUNT_OUT_OF_RANGE, 1, {}},
    {"count beyond every integer", "99999999999999999999999\r\n" + ROW_1, ReadFault::COUNT_OUT_OF_RANGE, 1, {}},
    {"only comment lines", "// a\r\n// b\r\n", ReadFault::NO_COUNT, 3, {}},
    {"an empty file", "", ReadFault::NO_COUNT, 1, {}},
    {"a word for the count", "// a\r\ntwo\r\n" + ROW_1, ReadFault::NO_COUNT, 2, {}},
    {"fewer rows than the count", "3\r\n" + ROW_1 + ROW_2, ReadFault::ENDS_EARLY, 4, {}},
    {"a row cut short", "2\r\n" + ROW_1 + "\t2\t3\t300.0", ReadFault::ENDS_EARLY, 3, {}},
    {"a letter in a number", "2\r\n" + ROW_1 + "\t2\t3\t3OO.0\t0.25\t-60.0\r\n", ReadFault::NOT_A_NUMBER, 3, {}},
    {"a letter for the chain", withRow("\t1\tb\t250\t0.5\t-45"), ReadFault::NOT_A_NUMBER, 2, {}},
    {"a comment line between rows", "2\r\n" + ROW_1 + "// b\r\n" + ROW_2, ReadFault::NOT_A_NUMBER, 3, {}},
    {"a number longer than any the program writes", withRow(("1 2 1" + std::string(200, '0') + " 1 1").c_str()),
     ReadFault::NOT_A_NUMBER, 2, {}},
    {"nan", withRow("\t1\t2\tnan\t0.5\t-45"), ReadFault::NOT_FINITE, 2, {}},
    {"infinity", withRow("\t1\t2\t250\tinf\t-45"), ReadFault::NOT_FINITE, 2, {}},
    {"minus infinity", withRow("\t1\t2\t250\t0.5\t-INFINITY"), ReadFault::NOT_FINITE, 2, {}},
    {"beyond the range of a float", withRow("\t1\t2\t250\t0.5\t-1e39"), ReadFault::NOT_FINITE, 2, {}},
    {"chain 0", withRow("\t1\t0\t250\t0.5\t-45"), ReadFault::CHAIN_OUT_OF_RANGE, 2, {}},
    {"chain 1000", "2\r\n" + ROW_1 + "\t2\t1000\t250\t0.5\t-45\r\n", ReadFault::CHAIN_OUT_OF_RANGE, 3, {}},
    {"chain -3", withRow("\t1\t-3\t250\t0.5\t-45"), ReadFault::CHAIN_OUT_OF_RANGE, 2, {}},
    // Read as 1, the ".5" would become the frequency and every later field would shift by one.
    {"chain 1.5", "2\r\n" + ROW_1 + "\t2\t1.5\t250\t0.5\t-45\r\n", ReadFault::NOT_AN_INTEGER, 3, {}},
    {"chain 2e1", withRow("\t1\t2e1\t250\t0.5\t-45"), ReadFault::NOT_AN_INTEGER, 2, {}},
    {"record number 1.0", withRow("\t1.0\t2\t250\t0.5\t-45"), ReadFault::NOT_AN_INTEGER, 2, {}},
};
// clang-format on

TEST(ResultsFile, ReaderAcceptsAndRejectsFiles) {
    for (const ReadCase& c : READ_CASES) {
        SCOPED_TRACE(c.name);
        const results::ReadResult result = readText(c.text);
        // The fault's text is printed on a mismatch, beside the case name from the trace.
        EXPECT_EQ(result.fault, c.fault) << results::faultText(result.fault);
        if (c.fault == ReadFault::NONE) {
            EXPECT_EQ(result.line, 0);
            expectRecords(result.table, c.records);
        } else {
            EXPECT_EQ(result.line, c.line);
            expectEmpty(result.table);
        }
    }
}

TEST(ResultsFile, ReaderKeepsTheFilesDigitsBesideTheFloats) {
    // As a float 162.4 becomes about 162.399994, which differs from the double 162.4. The exact
    // columns must therefore come from the digits in the text and not from the floats already
    // stored.
    const results::ReadResult result = readText("2\r\n\t1\t2\t162.400000\t0.123457\t-33.296763\r\n" + ROW_2);
    ASSERT_EQ(result.fault, ReadFault::NONE);
    EXPECT_EQ(result.table.frequency[0], 162.4f);
    EXPECT_EQ(result.exact.frequency[0], 162.4);
    EXPECT_EQ(result.exact.amplitudeRatio[0], 0.123457);
    EXPECT_EQ(result.exact.phaseDifference[0], -33.296763);
    EXPECT_EQ(result.exact.phaseDifference[1], -60.0);
    // The count asks for two rows and only one follows. That row was readable, yet its digits must
    // be gone as well once the file is rejected.
    EXPECT_EQ(readText("2\r\n" + ROW_1).exact.frequency[0], 0.0);  // nothing of a rejected file
}

TEST(ResultsFile, ReaderTakesAFullTable) {
    // Index 299 is the last place in each column, so this reaches the upper edge that the count
    // check allows.
    const results::ReadResult result = readText(fullFile());
    ASSERT_EQ(result.fault, ReadFault::NONE);
    EXPECT_EQ(result.table.resultCount, 300);
    EXPECT_EQ(result.table.chainNumber[299], 999);
    EXPECT_EQ(result.table.phaseDifference[299], -3.5f);
}

class AtomicSave : public ::testing::Test {
protected:
    // The directory must be declared before dir, which refers to the path inside it: members are
    // initialised in the order of their declaration.
    tests::TemporaryDirectory temporary{"results_file_test", tests::TemporaryDirectory::Enter::NO};
    const fs::path& dir = temporary.path();

    // Sorted, because a directory is listed in no particular order. The tests use it to show that
    // a save, successful or not, leaves no temporary file beside the target.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Several values do not survive six decimals: 0.1234567 is written as 0.123457, two thirds as
// 0.666667, and -1e-7 as -0.000000. The highest chain stands in the middle, so the counter cannot
// simply be taken from the last row.
const ResultsTable THREE =
    tableOf({{1, 100.0f, 1.0f, 10.0f}, {3, 0.1234567f, 2.0f / 3.0f, -1e-7f}, {2, 1e6f, 7.0f, -90.0f}});

TEST_F(AtomicSave, ThreeRecordsSavedReadBackAsPrinted) {
    const fs::path file = dir / "run1.dat";
    ASSERT_EQ(results::saveResultsAtomically(file.c_str(), THREE).fault, SaveFault::NONE);
    EXPECT_EQ(contentOf(file), writtenLines(THREE));
    const results::ReadResult result = results::readResultsFile(file.c_str());
    ASSERT_EQ(result.fault, ReadFault::NONE);
    // The expected values are those of the printed digits, not those of THREE. The tiny negative
    // phase comes back as minus zero, which compares equal to zero.
    expectRecords(result.table, {{1, 100.0f, 1.0f, 10.0f}, {3, 0.123457f, 0.666667f, -0.0f}, {2, 1e6f, 7.0f, -90.0f}});
    EXPECT_EQ(entries(), std::vector<std::string>{"run1.dat"});
}

TEST_F(AtomicSave, ReplacesAnEarlierFileAndKeepsItsPermissions) {
    const fs::path file = dir / "run1.dat";
    std::ofstream(file) << "earlier";
    // Mode 0640 is neither the 0600 of a private temporary file nor the 0644 that a new file gets
    // under the usual umask of 022. It can only be found afterwards if the save carries it over to
    // the replacement.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(results::saveResultsAtomically(file.c_str(), THREE).fault, SaveFault::NONE);
    EXPECT_EQ(contentOf(file), writtenLines(THREE));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entries(), std::vector<std::string>{"run1.dat"});
}

TEST_F(AtomicSave, ALinkStaysALinkToTheReplacedFile) {
    fs::create_directory(dir / "data");
    std::ofstream(dir / "data" / "run1.dat") << "earlier";
    // The link's target is relative and counts from the link's own directory, not from the working
    // directory. Renaming a new file onto the link would replace the link and leave the data file
    // as it was, so the save has to find the target first.
    fs::create_symlink("data/run1.dat", dir / "latest.dat");
    ASSERT_EQ(results::saveResultsAtomically((dir / "latest.dat").c_str(), THREE).fault, SaveFault::NONE);
    EXPECT_TRUE(fs::is_symlink(dir / "latest.dat"));
    EXPECT_EQ(contentOf(dir / "data" / "run1.dat"), writtenLines(THREE));
}

// A disk that fills up: the process may write no file beyond a few bytes, so writing the
// temporary file fails as on a full disk (the limit stops root too, where permissions do not).
TEST_F(AtomicSave, AFullDiskLeavesTheEarlierFile) {
    const fs::path file = dir / "run1.dat";
    ASSERT_EQ(results::saveResultsAtomically(file.c_str(), THREE).fault, SaveFault::NONE);
    const std::string earlier = contentOf(file);

    ResultsTable bigger = THREE;
    // With 200 rows the text is several kilobytes long, far beyond the limit of 100 bytes set
    // below.
    bigger.resultCount = 200;
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Only the soft limit is lowered. The hard limit stays, since without it a process that is not
    // root could not raise the soft one again.
    const rlimit small{100, old.rlim_max};
    // Exceeding the limit raises SIGXFSZ, which would end the test program. With the signal
    // ignored, the write fails with EFBIG instead, and the save can report it.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const results::SaveResult result = results::saveResultsAtomically(file.c_str(), bigger);
    // The limit holds for the whole process, so it is lifted before the checks, whose own output
    // may go to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result.fault, SaveFault::WRITE_FAILED);
    // The number must be that of the failed write, even though the temporary file is removed
    // afterwards. The listing below shows that removal.
    EXPECT_EQ(result.systemError, EFBIG);
    EXPECT_EQ(contentOf(file), earlier);
    EXPECT_EQ(entries(), std::vector<std::string>{"run1.dat"});
}

TEST_F(AtomicSave, ANameThatIsADirectoryIsLeftAlone) {
    // A file cannot be renamed onto a directory, so this save fails at its last step, when the new
    // text is already written. The temporary file must then go, and the directory must keep its
    // content.
    fs::create_directory(dir / "run1.dat");
    std::ofstream(dir / "run1.dat" / "inside") << "kept";
    const results::SaveResult result = results::saveResultsAtomically((dir / "run1.dat").c_str(), THREE);
    EXPECT_EQ(result.fault, SaveFault::RENAME_FAILED);
    EXPECT_NE(result.systemError, 0);
    EXPECT_EQ(contentOf(dir / "run1.dat" / "inside"), "kept");
    EXPECT_EQ(entries(), std::vector<std::string>{"run1.dat"});
}

// Runs the check as a user without privileges, in a child process when the tests run as root
// (root may write any file and into any directory), and gives its exit status.
int asUnprivileged(const std::function<int()>& check) {
    // The check gives back a number instead of using test macros, because a failure noted in the
    // child process would never reach the parent's test report.
    if (::geteuid() != 0) return check();
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user is no longer root, changing the group is not
        // permitted. Statuses 99 and 98 (a child ended by a signal) are kept apart from the
        // check's own 0, 1 and 2. The child leaves through _exit, so it runs no exit handlers and
        // does not write out buffers copied from the parent.
        if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) ::_exit(99);
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// The unprivileged user's own, when it is not the one running the tests.
void ownByNobody(const fs::path& path) {
    // Only root may give files away. For any other user the files already belong to the one
    // running the check.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), NOBODY, NOBODY), 0);
    }
}

// 0 when the save failed as expected, else which part did not.
int saveFails(const fs::path& file, SaveFault fault, int error) {
    const results::SaveResult result = results::saveResultsAtomically(file.c_str(), THREE);
    // 1 means another fault than expected, 2 the right fault with another system error, so the
    // number in a failure message tells which.
    return result.fault != fault ? 1 : result.systemError != error ? 2 : 0;
}

TEST_F(AtomicSave, AReadOnlyDirectoryLeavesTheEarlierFile) {
    const fs::path file = dir / "run1.dat";
    std::ofstream(file) << "earlier";
    ownByNobody(dir);
    ownByNobody(file);
    // Set last, after the file exists. Without write permission on the directory no temporary file
    // can be made in it, although the file itself may still be written by its owner.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(asUnprivileged([&] { return saveFails(file, SaveFault::CANNOT_CREATE, EACCES); }), 0);
    // Write permission returns before the checks, so that the directory can be cleaned up even if
    // one of them fails.
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_EQ(contentOf(file), "earlier");
    EXPECT_EQ(entries(), std::vector<std::string>{"run1.dat"});
}

TEST_F(AtomicSave, AWriteProtectedFileIsLeftAlone) {
    const fs::path file = dir / "run1.dat";
    std::ofstream(file) << "earlier";
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The directory may be written, so only the file's own protection keeps it.
    ownByNobody(dir);
    // Renaming over a file asks for permission on the directory alone and would succeed here. The
    // save therefore has to test the target itself, and reports NOT_WRITABLE instead of replacing
    // it.
    EXPECT_EQ(asUnprivileged([&] { return saveFails(file, SaveFault::NOT_WRITABLE, EACCES); }), 0);
    EXPECT_EQ(contentOf(file), "earlier");
    EXPECT_EQ(entries(), std::vector<std::string>{"run1.dat"});
}

// No file can be made in /proc, by root either; nor in a directory that does not exist.
TEST_F(AtomicSave, ADirectoryWithoutRoomForFilesLeavesTheEarlierFile) {
    const std::string earlier = contentOf("/proc/version");
    ASSERT_FALSE(earlier.empty());
    const results::SaveResult overFile = results::saveResultsAtomically("/proc/version", THREE);
    EXPECT_EQ(overFile.fault, SaveFault::CANNOT_CREATE);
    EXPECT_NE(overFile.systemError, 0);
    EXPECT_EQ(contentOf("/proc/version"), earlier);

    EXPECT_EQ(results::saveResultsAtomically((dir / "missing" / "run1.dat").c_str(), THREE).fault,
              SaveFault::CANNOT_CREATE);
    // The missing directory must not be created on the way either.
    EXPECT_TRUE(entries().empty());
}

TEST_F(AtomicSave, OnlyARegularFileIsRead) {
    // Opening a pipe for reading normally waits until someone opens it for writing, so a plain
    // open would hang this test. A directory can even be opened by fopen on Linux and fails only
    // when read. Both have to be told from a regular file by their type.
    ASSERT_EQ(::mkfifo((dir / "pipe.dat").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.dat");
    for (const char* name : {"pipe.dat", "folder.dat", "missing.dat"}) {
        SCOPED_TRACE(name);
        const results::ReadResult result = results::readResultsFile((dir / name).c_str());
        EXPECT_EQ(result.fault, ReadFault::CANNOT_OPEN);
        expectEmpty(result.table);
    }
}

}  // namespace
