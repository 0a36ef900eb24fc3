// The report command: arguments, reading and checking all files, then writing every output.
#include "report_run.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "chains.h"
#include "characteristic_plot.h"
#include "csv_files.h"
#include "fit_table.h"
#include "output_files.h"
#include "pdf_report.h"
#include "results/results_file.h"
#include "row_lines.h"
#include "workbook.h"
#include "platform/lang.h"

namespace report {

namespace {

namespace fs = std::filesystem;

// Runs the command in stages: parse the arguments, read and check all inputs, create the output
// folder, fit the chains and write temporaries, rename them, print the tables. Bad arguments or
// data end the run before the first write. A single OutputBatch spans all the inputs, so renaming
// starts only after the last output of the last file is written, and the batch's destructor
// removes what was not renamed, whichever way the function returns.
constexpr auto USAGE =
    "usage: resonance-report FILE.dat [FILE.dat ...] [-o DIR] [--kind series|parallel] [--kind CHAIN=series|parallel]"
    " [--frequency-error PERCENT] [--lang=CODE]\n";
// A shared frequency error beyond this is no measurement.
constexpr double MAX_FREQUENCY_ERROR_PERCENT = 10.0;

struct Input {
    std::string path;
    fs::path base;  // the output names without their endings
    results::ResultsTable table{};
};

// Leaves kind as it was when the name is unknown.
bool kindNamed(const char* text, KindChoice& kind) {
    if (std::strcmp(text, "series") == 0)
        kind = KindChoice::SERIES;
    else if (std::strcmp(text, "parallel") == 0)
        kind = KindChoice::PARALLEL;
    else
        return false;
    return true;
}

// "series", "parallel" or "CHAIN=series", "CHAIN=parallel".
bool readKind(const char* text, ChainOptions& options) {
    const char* equals = std::strchr(text, '=');
    if (equals == nullptr) return kindNamed(text, options.kind);
    char* end = nullptr;
    errno = 0;
    const long chain = std::strtol(text, &end, 10);
    KindChoice kind = KindChoice::AUTOMATIC;
    // strtol must stop exactly at the '=': "3=series" passes with chain 3, while "3x=series" stops
    // early and "=series" has no digits. The range check comes before the narrowing to int16_t,
    // and options changes only once everything has passed.
    if (end != equals || end == text || errno != 0 || chain < 1 || chain > results::MAX_CHAIN_NUMBER ||
        !kindNamed(equals + 1, kind))
        return false;
    options.chainKinds[static_cast<int16_t>(chain)] = kind;
    return true;
}

bool readPercent(const char* text, double& fraction) {
    char* end = nullptr;
    errno = 0;
    const double percent = std::strtod(text, &end);
    // Written as a negated range so that NaN, which strtod accepts, is refused too. "2.5" gives
    // the fraction 0.025; "2.5%" is refused because end stops at the sign.
    if (end == text || *end != '\0' || errno != 0 || !(percent >= 0.0 && percent <= MAX_FREQUENCY_ERROR_PERCENT))
        return false;
    fraction = percent / 100.0;
    return true;
}

// A file that cannot be opened gives an empty string rather than an error.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The report's own checks on a file the program's reader accepted: a ratio that is not
// positive is bad data (exit), rows beyond the count are a warning. False when rejected.
bool checkData(const std::string& path, const results::ResultsTable& table, std::FILE* err) {
    // The values checked come from the table already read; this second reading of the file only
    // finds line numbers for the messages. For a record without a known row lineOf gives 0.
    const RowLines rows = rowLinesOf(contents(path), table.resultCount);
    auto lineOf = [&](int i) { return i < static_cast<int>(rows.line.size()) ? rows.line[i] : 0; };
    for (int i = 0; i < table.resultCount; ++i) {
        // The negated comparison also catches NaN. fitResonance needs the logarithm of the ratio
        // and gives up on all the points it was handed over one such value; here the record is
        // named instead.
        if (!(table.amplitudeRatio[i] > 0.0f)) {
            std::fprintf(err, "%s:%d: amplitude ratio %g is not positive (record %d, chain %d)\n", path.c_str(),
                         lineOf(i), double(table.amplitudeRatio[i]), i + 1, table.chainNumber[i]);
            return false;
        }
        if (!(table.frequency[i] > 0.0f)) {
            std::fprintf(err, "%s:%d: frequency %g is not positive (record %d, chain %d)\n", path.c_str(), lineOf(i),
                         double(table.frequency[i]), i + 1, table.chainNumber[i]);
            return false;
        }
    }
    if (rows.extraRowLine > 0)
        std::fprintf(err, "%s:%d: warning: more rows than the count of %d; this row and those after it are ignored\n",
                     path.c_str(), rows.extraRowLine, table.resultCount);
    return true;
}

// Writes every output of one file into the batch; false at the first failure.
bool writeOutputs(OutputBatch& batch, const Input& in, const std::vector<Chain>& chains) {
    const std::string base = in.base.string();
    const std::string fileName = fs::path(in.path).filename().string();
    const results::ResultsTable& table = in.table;
    using View = Characteristic;
    // The && chain stops at the first failure, whose reason is then in batch.failure. Endings are
    // appended to base instead of replacing an extension, so inner dots survive: run.1.dat has the
    // stem run.1 and gives run.1.csv.
    return writeOutput(batch, base + ".csv", [&](std::FILE* f) { return writeRecordsCsv(f, table); }) &&
           writeOutput(batch, base + "-fit.csv", [&](std::FILE* f) { return writeFitCsv(f, chains); }) &&
           writeOutputByName(batch, base + ".xlsx", [&](const char* p) { return writeWorkbook(p, table, chains); }) &&
           writeOutput(batch, base + ".pdf",
                       [&](std::FILE* f) { return writePdfReport(f, fileName.c_str(), table, chains); }) &&
           writeOutput(batch, base + "-amplitude.svg",
                       [&](std::FILE* f) { return writePlotSvg(f, chains, View::AMPLITUDE); }) &&
           writeOutput(batch, base + "-amplitude.png",
                       [&](std::FILE* f) { return writePlotPng(f, chains, View::AMPLITUDE); }) &&
           writeOutput(batch, base + "-phase.svg",
                       [&](std::FILE* f) { return writePlotSvg(f, chains, View::PHASE); }) &&
           writeOutput(batch, base + "-phase.png", [&](std::FILE* f) { return writePlotPng(f, chains, View::PHASE); });
}

}  // namespace

int runReport(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    std::vector<std::string> paths;
    const char* directory = nullptr;
    ChainOptions options;
    lang::select("ru");  // the report's texts are Russian unless --lang says otherwise
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "-o") == 0) {
            if (!hasValue || directory != nullptr) {
                std::fputs(USAGE, err);
                return EXIT_REJECTED;
            }
            directory = argv[++i];
        } else if (std::strcmp(argv[i], "--kind") == 0) {
            // argv[i + 1] is read only after hasValue has shown that it exists, and i moves past
            // the value only once it has been accepted.
            if (!hasValue || !readKind(argv[i + 1], options)) {
                std::fprintf(err, "resonance-report: --kind wants series, parallel or CHAIN=series|parallel\n%s",
                             USAGE);
                return EXIT_REJECTED;
            }
            ++i;
        } else if (std::strncmp(argv[i], "--lang=", 7) == 0) {
            if (!lang::select(argv[i] + 7)) {
                std::fprintf(err, "resonance-report: no language %s\n%s", argv[i] + 7, USAGE);
                return EXIT_REJECTED;
            }
        } else if (std::strcmp(argv[i], "--frequency-error") == 0) {
            if (!hasValue || !readPercent(argv[i + 1], options.frequencyError)) {
                std::fprintf(err, "resonance-report: --frequency-error wants a percentage from 0 to %g\n%s",
                             MAX_FREQUENCY_ERROR_PERCENT, USAGE);
                return EXIT_REJECTED;
            }
            ++i;
        } else {
            paths.emplace_back(argv[i]);
        }
    }
    if (paths.empty()) {
        std::fputs(USAGE, err);
        return EXIT_REJECTED;
    }

    // Every file is read and checked before anything is written.
    std::vector<Input> inputs;
    // Normalised output names, kept to find inputs whose outputs would collide: with -o out,
    // a/run.dat and b/run.dat both give out/run, and without it run.dat and ./run.dat both give
    // run. Naming the same file twice is refused this way too.
    std::set<fs::path> bases;
    for (const std::string& path : paths) {
        const results::ReadResult r = results::readResultsFile(path.c_str());
        if (r.fault != results::ReadFault::NONE) {
            if (r.line > 0)
                std::fprintf(err, "%s:%d: %s\n", path.c_str(), r.line, results::faultText(r.fault));
            else
                std::fprintf(err, "%s: %s\n", path.c_str(), results::faultText(r.fault));
            return EXIT_REJECTED;
        }
        if (!checkData(path, r.table, err)) return EXIT_REJECTED;
        const fs::path p(path);
        // For a bare file name parent_path() is empty, and joining it with the stem leaves just
        // the stem, so the outputs go to the current folder.
        const fs::path base = (directory != nullptr ? fs::path(directory) : p.parent_path()) / p.stem();
        if (!bases.insert(base.lexically_normal()).second) {
            std::fprintf(err, "%s: another file of the same name would write the same outputs\n", path.c_str());
            return EXIT_REJECTED;
        }
        inputs.push_back({path, base, r.table});
    }

    // The folder is made only now, so that rejected input creates none. One that already exists is
    // no error.
    if (directory != nullptr) {
        std::error_code e;
        fs::create_directories(directory, e);
        if (e) {
            std::fprintf(err, "%s: %s\n", directory, e.message().c_str());
            return EXIT_WRITE_FAILED;
        }
    }
    // fitted[i] belongs to inputs[i]. After the break below it may be shorter than inputs, but the
    // recorded failure then returns before the printing loop indexes it.
    std::vector<std::vector<Chain>> fitted;
    OutputBatch batch;
    for (const Input& in : inputs) {
        fitted.push_back(chainsOf(in.table, options));
        if (!writeOutputs(batch, in, fitted.back())) break;
    }
    // A recorded failure skips commitOutputs altogether; otherwise this call does the renames, and
    // its own failure is read from the same field.
    if (!batch.failure.empty() || !commitOutputs(batch)) {
        std::fprintf(err, "%s; no output was replaced\n", batch.failure.c_str());
        return EXIT_WRITE_FAILED;
    }
    // Printing comes last, so out receives tables only when all the renames have succeeded.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (i > 0) std::fputc('\n', out);
        printFitTable(out, inputs[i].path.c_str(), fitted[i]);
    }
    return 0;
}

}  // namespace report
