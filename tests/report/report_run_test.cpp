// The report command on files: the CSVs byte for byte, the PDF and plots, the chain colours in
// the PNG, and results files the program's reader refuses, which leave nothing written.
#include "report_run.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chains.h"
#include "characteristic_plot.h"
#include "drawing.h"
#include "results/results_file.h"
#include "support/file_contents.h"
#include "support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

const std::string HEAD =
    "// The comments are possible, if // at the beginning of string \r\n// The number of experiments\r\n";
const std::string COLUMNS =
    "//       Number       N_zap           Frequancy             RelAmpl        DifferPhaze\r\n";

// Chain 1 around the resonance of model circuit 0 with 1 % noise, chain 2 with two records,
// chain 3 below the resonance only.
const std::string KNOWN_ROWS =
    "\t1\t1\t200.000000\t3.671810\t-18.339867\r\n"
    "\t2\t1\t215.000000\t5.785681\t-33.296763\r\n"
    "\t3\t1\t225.000000\t8.548559\t-58.804783\r\n"
    "\t4\t1\t232.000000\t9.914735\t-89.194581\r\n"
    "\t5\t1\t240.000000\t7.894894\t-122.529069\r\n"
    "\t6\t1\t255.000000\t4.295945\t-151.340112\r\n"
    "\t7\t2\t230.000000\t9.500000\t-80.000000\r\n"
    "\t8\t2\t240.000000\t8.000000\t-120.000000\r\n"
    "\t9\t3\t100.000000\t1.226008\t-3.113141\r\n"
    "\t10\t3\t130.000000\t1.451728\t-4.795429\r\n"
    "\t11\t3\t160.000000\t1.887654\t-7.688439\r\n"
    "\t12\t3\t190.000000\t2.934894\t-14.300663\r\n";
const std::string KNOWN_FILE = HEAD + "  12\r\n" + COLUMNS + KNOWN_ROWS;

const std::vector<std::string> OUTPUT_ENDINGS = {".csv",           "-fit.csv",      ".pdf",         "-amplitude.svg",
                                                 "-amplitude.png", "-phase.svg",    "-phase.png"};

class ReportRun : public ::testing::Test {
protected:

    std::string put(const std::string& name, const std::string& text) const {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Runs the command; what it printed lands in out and err.
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), "resonance-report");
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        std::FILE* o = std::tmpfile();
        std::FILE* e = std::tmpfile();
        const int code = report::runReport(static_cast<int>(argv.size()), argv.data(), o, e);
        out = readBack(o);
        err = readBack(e);
        return code;
    }
    static std::string readBack(std::FILE* f) {
        std::rewind(f);
        std::string text;
        for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
        std::fclose(f);
        return text;
    }

    tests::TemporaryDirectory temporary{"report_run_test", tests::TemporaryDirectory::Enter::NO};
    const fs::path dir = temporary.path();
    std::string out, err;
};

// Cairo and fontconfig keep fonts for the whole run; they are let go at the end, as the tool does.
class DrawingCaches : public ::testing::Environment {
public:
    void TearDown() override { report::releaseDrawingCaches(); }
};
const auto* const drawingCaches = ::testing::AddGlobalTestEnvironment(new DrawingCaches);

TEST_F(ReportRun, WritesTheCsvFilesOfAKnownFileByteForByte) {
    const std::string input = put("known.dat", KNOWN_FILE);
    ASSERT_EQ(run({input}), 0) << err;
    EXPECT_EQ(tests::contentOf(dir / "known.csv"),
              "record,chain,frequency_hz,amplitude_ratio,phase_deg\n"
              "1,1,200.000000,3.671810,-18.339867\n"
              "2,1,215.000000,5.785681,-33.296764\n"
              "3,1,225.000000,8.548559,-58.804783\n"
              "4,1,232.000000,9.914735,-89.194580\n"
              "5,1,240.000000,7.894894,-122.529068\n"
              "6,1,255.000000,4.295945,-151.340118\n"
              "7,2,230.000000,9.500000,-80.000000\n"
              "8,2,240.000000,8.000000,-120.000000\n"
              "9,3,100.000000,1.226008,-3.113141\n"
              "10,3,130.000000,1.451728,-4.795429\n"
              "11,3,160.000000,1.887654,-7.688439\n"
              "12,3,190.000000,2.934894,-14.300663\n");
    EXPECT_EQ(tests::contentOf(dir / "known-fit.csv"),
              "chain,records,f0_hz,f0_sigma_hz,q,q_sigma,bandwidth_hz,bandwidth_sigma_hz,peak_ratio,residual_rms,"
              "verdict\n"
              "1,6,232.201,0.0842699,9.78535,0.0684181,23.7294,0.166567,9.79743,0.00696418,ok\n"
              "2,2,,,,,,,,,too few points\n"
              "3,4,,,,,,,,,peak not covered\n");
    EXPECT_NE(out.find("known.dat"), std::string::npos);
    EXPECT_NE(out.find("peak not covered"), std::string::npos);
}

TEST_F(ReportRun, WritesThePdfAndPlotsIntoTheDirectory) {
    const std::string input = put("known.dat", KNOWN_FILE);
    ASSERT_EQ(run({input, "-o", (dir / "out").string()}), 0) << err;
    for (const std::string& ending : OUTPUT_ENDINGS) {
        SCOPED_TRACE(ending);
        EXPECT_GT(fs::file_size(dir / "out" / ("known" + ending)), 0u);
    }
    EXPECT_EQ(tests::contentOf(dir / "out" / "known.pdf").substr(0, 5), "%PDF-");
    EXPECT_NE(tests::contentOf(dir / "out" / "known-phase.svg").find("<svg"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "known.csv"));
}

TEST_F(ReportRun, PlotsShowEveryChainInItsColourAtItsPoints) {
    const std::string input = put("known.dat", KNOWN_FILE);
    ASSERT_EQ(run({input}), 0) << err;
    const results::ReadResult read = results::readResultsFile(input.c_str());
    const std::vector<report::Chain> chains = report::chainsOf(read.table);
    ASSERT_EQ(chains.size(), 3u);
    // One record of each chain that no other chain's marker covers: 200, 230 and 100 Hz.
    const std::vector<std::pair<std::size_t, int16_t>> probes = {{0, 0}, {1, 6}, {2, 8}};
    for (report::Characteristic view : {report::Characteristic::AMPLITUDE, report::Characteristic::PHASE}) {
        const bool amplitude = view == report::Characteristic::AMPLITUDE;
        SCOPED_TRACE(amplitude ? "amplitude" : "phase");
        cairo_surface_t* png =
            cairo_image_surface_create_from_png((dir / (amplitude ? "known-amplitude.png" : "known-phase.png")).c_str());
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(png), report::PLOT_WIDTH);
        EXPECT_EQ(cairo_image_surface_get_height(png), report::PLOT_HEIGHT);
        const unsigned char* data = cairo_image_surface_get_data(png);
        const int stride = cairo_image_surface_get_stride(png);
        auto pixel = [&](double x, double y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<int>(y) * stride);
            return row[static_cast<int>(x)] & 0xFFFFFFu;
        };
        auto rgb = [](report::Rgb c) {
            return uint32_t(std::lround(c.r * 255)) << 16 | uint32_t(std::lround(c.g * 255)) << 8 |
                   uint32_t(std::lround(c.b * 255));
        };
        const report::PlotLayout l = report::plotLayout(chains, view, report::PLOT_WIDTH, report::PLOT_HEIGHT);
        for (const auto& [k, record] : probes) {
            SCOPED_TRACE(record + 1);
            const double value = amplitude ? read.table.amplitudeRatio[record] : read.table.phaseDifference[record];
            const double x = report::markerX(l, read.table.frequency[record]), y = report::markerY(l, value);
            EXPECT_EQ(pixel(x, y), rgb(report::chainColour(k)));
            EXPECT_EQ(pixel(x + 3, y - 3), rgb(report::chainColour(k)));
        }
        EXPECT_EQ(pixel(l.x + 2, l.y + 3), 0x555555u);  // the area, DARKGRAY
        EXPECT_EQ(pixel(2, 2), 0xAAAAAAu);              // the frame, LIGHTGRAY
        cairo_surface_destroy(png);
    }
}

TEST_F(ReportRun, ARejectedFileNamesItsLineAndNothingIsWritten) {
    struct Case {
        const char* text;  // nullptr: no such file
        const char* message;
    };
    const std::vector<Case> cases = {
        {nullptr, "bad.dat: cannot be opened"},
        {"// only a comment\r\n", "bad.dat:2: no count of records"},
        {"  0\r\n", "bad.dat:1: count of records out of range"},
        {"  2\r\n\t1\t1\t200.000000\t1.000000\t-10.000000\r\n", "bad.dat:3: file ends before the last row"},
        {"  1\r\n\t1\t1\tabc\t1.000000\t-10.000000\r\n", "bad.dat:2: not a number"},
        {"  1\r\n\t1\t1000\t200.000000\t1.000000\t-10.000000\r\n", "bad.dat:2: chain number out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string good = put("good.dat", KNOWN_FILE);
        const std::string bad = c.text != nullptr ? put("bad.dat", c.text) : (dir / "bad.dat").string();
        EXPECT_EQ(run({good, bad, "-o", (dir / "out").string()}), report::EXIT_REJECTED);
        EXPECT_EQ(run({good, bad}), report::EXIT_REJECTED);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir / "out"));
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (c.text != nullptr ? std::vector<std::string>{"bad.dat", "good.dat"}
                                           : std::vector<std::string>{"good.dat"}));
        fs::remove(dir / "bad.dat");
    }
}

TEST_F(ReportRun, BadArgumentsWriteNothing) {
    const std::string a = put("a.dat", KNOWN_FILE);
    fs::create_directory(dir / "sub");
    const std::string b = put("sub/a.dat", KNOWN_FILE);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {a, "-o"}, {a, b, "-o", (dir / "out").string()}}) {
        EXPECT_EQ(run(args), report::EXIT_REJECTED);
        EXPECT_FALSE(fs::exists(dir / "a.csv"));
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

}  // namespace
