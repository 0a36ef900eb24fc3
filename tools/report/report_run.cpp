// The report command: arguments, reading and checking all files, then writing every output.
#include "report_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "chains.h"
#include "characteristic_plot.h"
#include "csv_files.h"
#include "fit_table.h"
#include "output_files.h"
#include "pdf_report.h"
#include "platform/lang.h"
#include "resonance_version.h"
#include "results/results_file.h"
#include "row_lines.h"
#include "workbook.h"

namespace report {

namespace {

namespace fs = std::filesystem;

// The usage lines, in the report's language.
std::string usage() {
    const std::string file = lang::tr("ФАЙЛ");
    const std::string folder = lang::tr("ПАПКА");
    const std::string chain = lang::tr("ЦЕПОЧКА");
    const std::string percent = lang::tr("ПРОЦЕНТ");
    const std::string code = lang::tr("КОД");
    // The second and third lines under the first's options, the third's program under its program.
    const std::string word = std::string(lang::tr("Использование:")) + " ";
    // The program name is ASCII, so size() gives its width on screen, while the translated word is
    // measured with lang::columnsOf because a Cyrillic letter takes two bytes in UTF-8. In Russian
    // the indent is 15 columns for the word with its space plus 17 for the program name, 32 in
    // all.
    const std::string program = "resonance-report ";
    const std::string indent(lang::columnsOf(word) + program.size(), ' ');
    return word + program + file + ".dat [" + file + ".dat ...] [-o " + folder + "] [--kind series|parallel] [--kind " +
           chain + "=series|parallel]\n" + indent + "[--frequency-error " + percent + "] [--lang=" + code + "]\n" +
           std::string(lang::columnsOf(word), ' ') + program + "--help | --version\n";
}

// Goes to the stream the caller passes, in whatever language is selected at that moment, so
// parseArguments has to settle --lang before this runs.
void printHelp(std::FILE* out) {
    const std::string folder = lang::tr("ПАПКА");
    const std::string chain = lang::tr("ЦЕПОЧКА");
    const std::string percent = lang::tr("ПРОЦЕНТ");
    const std::string code = lang::tr("КОД");
    std::fprintf(out, "%s%s\n%s\n", usage().c_str(),
                 lang::tr("Пишет отчет по каждому файлу результатов: ИМЯ.csv, ИМЯ-fit.csv, ИМЯ.xlsx, ИМЯ.pdf"),
                 lang::tr("и графики ИМЯ-amplitude.svg/.png, ИМЯ-phase.svg/.png, рядом с файлом или в ПАПКЕ."));
    const std::string languages = lang::languageList();
    // Each pair is the option as typed and its explanation. The placeholders in the left column
    // are translated as well, so laying out the columns is left to lang::optionTable.
    const std::vector<std::pair<std::string, std::string>> options = {
        {"-o " + folder, lang::tr("писать отчет в эту папку (создается, если ее нет)")},
        {"--kind series|parallel", lang::tr("подбирать все цепочки как цепь только этого вида")},
        {"--kind " + chain + "=series|parallel", lang::tr("то же для одной цепочки")},
        {"--frequency-error " + percent, lang::tr("общая погрешность всех записанных частот, в процентах")},
        {"--lang=" + code, std::string(lang::tr("язык отчета:")) + " " + languages},
        {"--help, -h", lang::tr("вывести эту справку и закончить")},
        {"--version", lang::tr("вывести версию программы и закончить")},
    };
    std::fputs(lang::optionTable(options).c_str(), out);
    std::fprintf(out, "%s\n%s\n",
                 lang::tr("Код выхода 0 - отчет записан, 1 - вывод не записан (и ничего не заменено),"),
                 lang::tr("2 - неверные параметры или файл не читается (и ничего не записано)."));
}

// A shared frequency error beyond this is no measurement.
constexpr double MAX_FREQUENCY_ERROR_PERCENT = 10.0;
// outputsAreApart builds its names from this list, while writeOutputs spells the same endings out
// itself. The two must stay in step: an ending added only there would be written without the check
// for clashes.
constexpr std::array<const char*, 8> OUTPUT_ENDINGS = {".csv",           "-fit.csv",       ".xlsx",      ".pdf",
                                                       "-amplitude.svg", "-amplitude.png", "-phase.svg", "-phase.png"};

// What takeArgument collects. The directory points into argv rather than owning a copy, and null
// means that each report goes beside its input.
struct Arguments {
    std::vector<std::string> paths;
    const char* directory = nullptr;
    ChainOptions options;
};

// REJECTED implies that the message has already been printed, so the caller has just the exit code
// left to choose.
enum class Parsed : uint8_t { RUN, HELP, VERSION, REJECTED };

struct Input {
    std::string path;
    fs::path base;  // the output names without their endings
    results::ReadResult read{};
};

// The match is exact and case-sensitive; on false, kind keeps its former value.
bool kindNamed(std::string_view text, KindChoice& kind) {
    if (text == "series")
        kind = KindChoice::SERIES;
    else if (text == "parallel")
        kind = KindChoice::PARALLEL;
    else
        return false;
    return true;
}

// "series", "parallel" or "CHAIN=series", "CHAIN=parallel".
bool readKind(const char* text, ChainOptions& options) {
    const char* equals = std::strchr(text, '=');
    // Without an equals sign the text is the kind for all chains and goes into options.kind; with
    // one, the number before it selects a single chain.
    if (equals == nullptr) return kindNamed(text, options.kind);
    char* end = nullptr;
    errno = 0;
    const long chain = std::strtol(text, &end, 10);
    KindChoice kind = KindChoice::AUTOMATIC;
    // The number must end exactly at the equals sign: "3x=series" stops at x and is refused. In
    // "=series" strtol takes nothing and end does equal equals, so end == text is tested too.
    // errno catches a number too large for long, and the range test comes before the narrowing to
    // int16_t below.
    if (end != equals || end == text || errno != 0 || chain < 1 || chain > results::MAX_CHAIN_NUMBER ||
        !kindNamed(equals + 1, kind))
        return false;
    // Reached once both halves are valid, so a refused argument adds no entry. A chain named twice
    // keeps the later kind.
    options.chainKinds[static_cast<int16_t>(chain)] = kind;
    return true;
}

// Turns a percentage into the fraction the fit works with: "2.5" gives 0.025. The fraction stays
// as it was when the text is refused.
bool readPercent(const char* text, double& fraction) {
    char* end = nullptr;
    errno = 0;
    const double percent = std::strtod(text, &end);
    // The range is written as a negated "inside" test so that NaN, which strtod accepts as text,
    // fails it as well. Trailing characters are refused, so "2%" does not pass.
    if (end == text || *end != '\0' || errno != 0 || !(percent >= 0.0 && percent <= MAX_FREQUENCY_ERROR_PERCENT))
        return false;
    fraction = percent / 100.0;
    return true;
}

// An option with a value, as "--name VALUE" or "--name=VALUE"; i moves past what it took. False
// when argument i is not this option; value is null when the value is missing.
bool optionValue(int argc, const char* const* argv, int& i, std::string_view name, const char*& value) {
    const std::string_view arg = argv[i];
    if (arg == name) {
        // Advancing i here keeps the loop in parseArguments from reading the value again as an
        // argument of its own. Whatever follows is taken, even if it starts with a dash.
        value = i + 1 < argc ? argv[++i] : nullptr;
        return true;
    }
    // The length test comes first so that arg[name.size()] exists. For "--kind=series" the name
    // has 6 characters, the equals sign is at index 6 and the value starts at index 7; "--kindred"
    // does not match.
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
        value = argv[i] + name.size() + 1;
        return true;
    }
    return false;
}

// Returns false in every case, so a caller can print the message and refuse in one return
// statement.
bool rejected(std::FILE* err, const char* message, const char* argument = "") {
    std::fprintf(err, "resonance-report: %s%s\n%s", message, argument, usage().c_str());
    return false;
}

// One argument (or an option and its value); false after a message when it is refused.
bool takeArgument(int argc, const char* const* argv, int& i, bool& onlyFiles, Arguments& a, std::FILE* err) {
    const char* value = nullptr;
    const std::string_view arg = argv[i];
    // A lone "-" counts as a file name, and so does everything after "--", which is how a file
    // whose name starts with a dash can be given.
    if (onlyFiles || arg == "-" || !arg.starts_with("-")) {
        a.paths.emplace_back(arg);
    } else if (arg == "--") {
        onlyFiles = true;
    } else if (optionValue(argc, argv, i, "-o", value)) {
        // A second -o is refused rather than replacing the first, and an empty folder name is
        // refused like a missing one.
        if (value == nullptr || *value == '\0' || a.directory != nullptr) return rejected(err, "-o wants one folder");
        a.directory = value;
    } else if (optionValue(argc, argv, i, "--kind", value)) {
        if (value == nullptr || !readKind(value, a.options))
            return rejected(err, "--kind wants series, parallel or CHAIN=series|parallel");
    } else if (optionValue(argc, argv, i, "--frequency-error", value)) {
        if (value == nullptr || !readPercent(value, a.options.frequencyError))
            return rejected(err, "--frequency-error wants a percentage from 0 to 10");
    } else if (arg.starts_with("--lang=")) {
        // 7 is the length of "--lang=". The first pass of parseArguments has already selected the
        // language but ignored the result; here an unknown code is refused.
        if (arg.size() == 7 || !lang::select(arg.substr(7))) return rejected(err, "no language ", argv[i] + 7);
    } else {
        return rejected(err, "no such option ", argv[i]);
    }
    return true;
}

// Goes over the arguments three times: for the language, for help or version, and then for the
// real parsing. The order lets help appear in the chosen language and lets a request for it win
// over faulty options elsewhere on the line. The first two passes stop at "--", after which
// everything is a file name.
Parsed parseArguments(int argc, const char* const* argv, Arguments& a, std::FILE* err) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        // The help in the language asked for, wherever --lang stands.
        if (arg.starts_with("--lang=")) lang::select(arg.substr(7));
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") return Parsed::HELP;
        if (arg == "--version") return Parsed::VERSION;
    }
    bool onlyFiles = false;
    // takeArgument may move i past an option's value, so i must be passed by reference.
    for (int i = 1; i < argc; ++i)
        if (!takeArgument(argc, argv, i, onlyFiles, a, err)) return Parsed::REJECTED;
    if (a.paths.empty()) {
        rejected(err, "no results file given");
        return Parsed::REJECTED;
    }
    return Parsed::RUN;
}

// Reads the bytes unchanged, with no translation of line ends. A file that cannot be opened gives
// an empty string, not an error.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The report's own checks on a file the program's reader accepted: a ratio or frequency that
// is not positive is bad data (refused), rows beyond the count are a warning.
bool checkData(const std::string& path, const results::ResultsTable& table, std::FILE* err) {
    // The file is read a second time here because the table holds values without their line
    // numbers, which the messages need.
    const RowLines rows = rowLinesOf(contents(path), table.resultCount);
    // Falls back to 0 when no line is known for a record, so a message can still be printed.
    auto lineOf = [&](int i) { return i < static_cast<int>(rows.line.size()) ? rows.line[i] : 0; };
    for (int i = 0; i < table.resultCount; ++i) {
        // Written as "not greater than zero" so that NaN is refused along with zero and negative
        // values. The ratio is tested first and is the one named if both are bad.
        const bool ratio = !(table.amplitudeRatio[i] > 0.0f);
        if (ratio || !(table.frequency[i] > 0.0f)) {
            std::fprintf(err, "%s:%d: %s %g is not positive (record %d, chain %d)\n", path.c_str(), lineOf(i),
                         ratio ? "amplitude ratio" : "frequency",
                         double(ratio ? table.amplitudeRatio[i] : table.frequency[i]), i + 1, table.chainNumber[i]);
            return false;
        }
    }
    // Extra rows do not refuse the file: the warning is printed and the function still returns
    // true.
    if (rows.extraRowLine > 0)
        std::fprintf(err, "%s:%d: warning: more rows than the count of %d; this row and those after it are ignored\n",
                     path.c_str(), rows.extraRowLine, table.resultCount);
    return true;
}

// Reads and checks one file; false after its message.
bool readInput(const std::string& path, const char* directory, std::vector<Input>& inputs, std::FILE* err) {
    Input in;
    in.path = path;
    in.read = results::readResultsFile(path.c_str());
    const results::ReadResult& r = in.read;
    if (r.fault != results::ReadFault::NONE) {
        if (r.line > 0)
            std::fprintf(err, "%s:%d: %s\n", path.c_str(), r.line, results::faultText(r.fault));
        else
            std::fprintf(err, "%s: %s\n", path.c_str(), results::faultText(r.fault));
        return false;
    }
    // Comes after the fault test because checkData indexes the table up to its resultCount, which
    // calls for a table the reader has accepted.
    if (!checkData(path, r.table, err)) return false;
    const fs::path p(path);
    // stem() drops only the last ending: "data/run.1.dat" becomes "data/run.1", or "out/run.1"
    // with -o out. A bare file name has an empty parent path, which leaves the base relative to
    // the current folder.
    in.base = (directory != nullptr ? fs::path(directory) : p.parent_path()) / p.stem();
    inputs.push_back(std::move(in));
    return true;
}

// The name of a file as the file system resolves it, for telling two names of one file apart.
fs::path identity(const fs::path& path) {
    std::error_code e;
    // weakly_canonical, unlike canonical, accepts a path whose last parts do not exist yet, as is
    // usual for outputs. Links in the existing part are resolved; on an error the path is only
    // tidied as text.
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path, e), e);
    return e ? fs::absolute(path, e).lexically_normal() : resolved;
}

// No output may replace an input, nor two inputs write the same output: false after a message.
bool outputsAreApart(const std::vector<Input>& inputs, std::FILE* err) {
    std::map<fs::path, const Input*> byIdentity;
    // emplace keeps the first entry when one file is given twice. Such a pair is caught below
    // instead, since both would write the same outputs.
    for (const Input& in : inputs) byIdentity.emplace(identity(in.path), &in);
    std::map<fs::path, const Input*> written;
    for (const Input& in : inputs) {
        for (const char* ending : OUTPUT_ENDINGS) {
            const std::string output = in.base.string() + ending;
            const fs::path id = identity(output);
            if (const auto input = byIdentity.find(id); input != byIdentity.end()) {
                std::fprintf(err, "%s: its report %s would overwrite the input %s\n", in.path.c_str(), output.c_str(),
                             input->second->path.c_str());
                return false;
            }
            // With -o out, a/run.dat and b/run.dat both lead to out/run.csv; the second finds the
            // name taken, and the message names both inputs.
            if (const auto [at, fresh] = written.emplace(id, &in); !fresh) {
                std::fprintf(err, "%s: its report %s would also be written for %s\n", in.path.c_str(), output.c_str(),
                             at->second->path.c_str());
                return false;
            }
        }
    }
    return true;
}

// Writes every output of one file into the batch; false at the first failure.
bool writeOutputs(OutputBatch& batch, const Input& in, const std::vector<Chain>& chains) {
    const std::string base = in.base.string();
    const std::string fileName = fs::path(in.path).filename().string();
    const Records records{in.read.table, in.read.exact};
    using View = Characteristic;
    // The && chain runs from left to right and stops at the first output that fails. The workbook
    // writer takes a file name instead of an open stream, hence writeOutputByName.
    return writeOutput(batch, base + ".csv", [&](std::FILE* f) { return writeRecordsCsv(f, records); }) &&
           writeOutput(batch, base + "-fit.csv", [&](std::FILE* f) { return writeFitCsv(f, chains); }) &&
           writeOutputByName(batch, base + ".xlsx", [&](const char* p) { return writeWorkbook(p, records, chains); }) &&
           writeOutput(batch, base + ".pdf",
                       [&](std::FILE* f) { return writePdfReport(f, fileName.c_str(), records, chains); }) &&
           writeOutput(batch, base + "-amplitude.svg",
                       [&](std::FILE* f) { return writePlotSvg(f, chains, View::AMPLITUDE); }) &&
           writeOutput(batch, base + "-amplitude.png",
                       [&](std::FILE* f) { return writePlotPng(f, chains, View::AMPLITUDE); }) &&
           writeOutput(batch, base + "-phase.svg",
                       [&](std::FILE* f) { return writePlotSvg(f, chains, View::PHASE); }) &&
           writeOutput(batch, base + "-phase.png", [&](std::FILE* f) { return writePlotPng(f, chains, View::PHASE); });
}

// Fits and writes every input; prints the fit tables once all outputs are in place.
int writeReports(const std::vector<Input>& inputs, const Arguments& a, std::FILE* out, std::FILE* err) {
    if (a.directory != nullptr) {
        std::error_code e;
        // An existing folder is not an error here. The folder has to exist before the temporaries
        // are written into it.
        fs::create_directories(a.directory, e);
        if (e) {
            std::fprintf(err, "%s: %s\n", a.directory, e.message().c_str());
            return EXIT_WRITE_FAILED;
        }
    }
    // Temporaries that a killed run left behind go before new ones are made.
    for (const Input& in : inputs) {
        const fs::path folder = in.base.parent_path();
        // The folder is empty for an input named without one, and "." then stands for the current
        // folder.
        results::removeStaleTemporaries(folder.empty() ? "." : folder.c_str());
    }
    std::vector<std::vector<Chain>> fitted;
    // One batch serves all inputs, so a failure on the last file also leaves the old reports of
    // the earlier ones in place.
    OutputBatch batch;
    for (const Input& in : inputs) {
        fitted.push_back(chainsOf(Records{in.read.table, in.read.exact}, a.options));
        if (!writeOutputs(batch, in, fitted.back())) break;
    }
    // The commit is attempted only if no output has failed; the || skips it otherwise.
    if (!batch.failure.empty() || !commitOutputs(batch)) {
        std::fprintf(err, "%s; no output was replaced\n", batch.failure.c_str());
        return EXIT_WRITE_FAILED;
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (i > 0) std::fputc('\n', out);
        // fitted has one entry per input in the same order, which holds here because a loop that
        // broke off early has already returned above.
        printFitTable(out, inputs[i].path.c_str(), fitted[i]);
    }
    return 0;
}

}  // namespace

int runReport(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    lang::select("ru");  // the report's texts are Russian unless --lang says otherwise
    Arguments a;
    switch (parseArguments(argc, argv, a, err)) {
        case Parsed::HELP: printHelp(out); return 0;
        case Parsed::VERSION: std::fprintf(out, "resonance-report %s\n", RESONANCE_VERSION_LINE); return 0;
        case Parsed::REJECTED: return EXIT_REJECTED;
        case Parsed::RUN: break;
    }
    // Every file is read and checked, and every output name, before anything is written.
    std::vector<Input> inputs;
    for (const std::string& path : a.paths)
        if (!readInput(path, a.directory, inputs, err)) return EXIT_REJECTED;
    // Needs the complete list of inputs, since an output of the first file may clash with the last
    // one.
    if (!outputsAreApart(inputs, err)) return EXIT_REJECTED;
    return writeReports(inputs, a, out, err);
}

}  // namespace report
