// The report command: arguments, reading all files, then writing every output.
#include "report_run.h"

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "chains.h"
#include "characteristic_plot.h"
#include "csv_files.h"
#include "fit_table.h"
#include "pdf_report.h"
#include "results/results_file.h"

namespace report {

namespace {

namespace fs = std::filesystem;

constexpr auto USAGE = "usage: resonance-report FILE.dat [FILE.dat ...] [-o DIR]\n";

struct Input {
    std::string path;
    fs::path base;  // the output names without their endings
    results::ResultsTable table{};
};

bool writeCsv(const fs::path& path, const results::ResultsTable& table, const std::vector<Chain>& chains,
              bool fit) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = fit ? writeFitCsv(f, chains) : writeRecordsCsv(f, table);
    return std::fclose(f) == 0 && written;
}

// Writes every output of one file; the name of the first that failed goes to failed.
bool writeOutputs(const Input& in, const std::vector<Chain>& chains, std::string& failed) {
    const std::string base = in.base.string();
    const std::string fileName = fs::path(in.path).filename().string();
    auto check = [&](bool ok, const std::string& path) {
        if (!ok) failed = path;
        return ok;
    };
    const std::string csv = base + ".csv", fitCsv = base + "-fit.csv", pdf = base + ".pdf";
    const std::string ampSvg = base + "-amplitude.svg", ampPng = base + "-amplitude.png";
    const std::string phaseSvg = base + "-phase.svg", phasePng = base + "-phase.png";
    return check(writeCsv(csv, in.table, chains, false), csv) && check(writeCsv(fitCsv, in.table, chains, true), fitCsv) &&
           check(writePdfReport(pdf.c_str(), fileName.c_str(), in.table, chains), pdf) &&
           check(writePlotSvg(ampSvg.c_str(), chains, Characteristic::AMPLITUDE), ampSvg) &&
           check(writePlotPng(ampPng.c_str(), chains, Characteristic::AMPLITUDE), ampPng) &&
           check(writePlotSvg(phaseSvg.c_str(), chains, Characteristic::PHASE), phaseSvg) &&
           check(writePlotPng(phasePng.c_str(), chains, Characteristic::PHASE), phasePng);
}

}  // namespace

int runReport(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    std::vector<std::string> paths;
    const char* directory = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0) {
            if (i + 1 >= argc || directory != nullptr) {
                std::fputs(USAGE, err);
                return EXIT_REJECTED;
            }
            directory = argv[++i];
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
        const fs::path p(path);
        const fs::path base = (directory != nullptr ? fs::path(directory) : p.parent_path()) / p.stem();
        if (!bases.insert(base.lexically_normal()).second) {
            std::fprintf(err, "%s: another file of the same name would write the same outputs\n", path.c_str());
            return EXIT_REJECTED;
        }
        inputs.push_back({path, base, r.table});
    }

    if (directory != nullptr) {
        std::error_code e;
        fs::create_directories(directory, e);
        if (e) {
            std::fprintf(err, "%s: %s\n", directory, e.message().c_str());
            return EXIT_WRITE_FAILED;
        }
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::vector<Chain> chains = chainsOf(inputs[i].table);
        std::string failed;
        if (!writeOutputs(inputs[i], chains, failed)) {
            std::fprintf(err, "%s: cannot write\n", failed.c_str());
            return EXIT_WRITE_FAILED;
        }
        if (i > 0) std::fputc('\n', out);
        printFitTable(out, inputs[i].path.c_str(), chains);
    }
    return 0;
}

}  // namespace report
