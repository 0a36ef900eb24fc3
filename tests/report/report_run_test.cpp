// The report command on files: the CSVs byte for byte, the workbook's numbers, the plots' points
// where they belong (across ±180° too), a PDF of many chains in readable type, the data checks,
// and outputs that stay as they were when a run cannot write them all.
#include "report_run.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "chains.h"
#include "characteristic_plot.h"
#include "drawing.h"
#include "link/circuit_model.h"
#include "results/results_file.h"
#include "support/file_contents.h"
#include "support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

// These strings are built in the order they stand here, which KNOWN_FILE needs, since it joins the
// ones above it when it is itself initialised.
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

// Each ending is put after the input's name without its extension: known.dat gives known.csv,
// known-fit.csv and so on. A run's outputs are compared with exactly this list, so a new kind of
// output has to be added here.
const std::vector<std::string> OUTPUT_ENDINGS = {".csv",           "-fit.csv",       ".xlsx",      ".pdf",
                                                 "-amplitude.svg", "-amplitude.png", "-phase.svg", "-phase.png"};

// One record before it is written. The values are doubles here and become floats in the table, so
// what is read back may differ in the last digits and needs a tolerance when compared.
struct Row {
    int16_t chain;
    double frequencyHz, ratio, phaseDeg;
};

// A results file as the program writes it.
std::string resultsText(const std::vector<Row>& rows) {
    results::ResultsTable table;
    for (const Row& r : rows) {
        // The count doubles as the next free index: the old value is where this row goes, and the
        // new one is the number of rows so far. Nothing here checks the size of the arrays, so
        // callers must pass no more rows than the table holds.
        const auto i = static_cast<std::size_t>(table.resultCount++);
        table.chainNumber[i] = r.chain;
        table.frequency[i] = static_cast<float>(r.frequencyHz);
        table.amplitudeRatio[i] = static_cast<float>(r.ratio);
        table.phaseDifference[i] = static_cast<float>(r.phaseDeg);
    }
    std::FILE* f = std::tmpfile();
    results::writeResults(f, table);
    // After writing, the stream stands at its end, where the loop below would read nothing. C also
    // requires a repositioning between writing to and reading from the same stream.
    std::rewind(f);
    std::string text;
    // The character is kept as an int so that EOF stays distinct from a byte of value 0xFF.
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
}

// A series model circuit as the program records it (the phase with its sample-step correction,
// brought into −180..180).
Row modelRow(int16_t chain, int16_t circuit, int f) {
    const apparatus::ModelResponse m = apparatus::modelResponse(static_cast<int16_t>(f), circuit);
    // The phase goes from radians to degrees with its sign turned. The second term is the angle
    // that 0.02065 ms takes up at f: at 450 Hz it is 450 · 360 · 0.02065 / 1000 = 3.35°, at 200 Hz
    // 1.49°.
    double phase = -double(m.outputPhase) * 180.0 / M_PI - f * 360.0 * 0.02065 / 1000.0;
    // Only values below −180 are moved, so −182 becomes 178 while −180 itself stays. One turn is
    // enough as long as the sum above stays over −540.
    if (phase < -180.0) phase += 360.0;
    // The cast makes this a division of doubles, whatever the types of the two fields.
    return {chain, double(f), double(m.capacitiveReactance) / m.impedance, phase};
}

// Every file of a zip archive that is stored or deflated, by name.
std::map<std::string, std::string> unzip(const std::string& zip) {
    // The walk goes through the archive's central directory, found from the end of the file, and
    // from each entry there to the data it points at. An archive without an end record gives an
    // empty map.
    std::map<std::string, std::string> files;
    // ZIP numbers are little-endian: the bytes 34 12 make 0x1234. Each byte passes through uint8_t
    // first, because a plain char may be signed and a byte such as 0xF0 would fill the upper bits
    // with ones.
    auto u16 = [&](std::size_t at) { return uint32_t(uint8_t(zip[at])) | uint32_t(uint8_t(zip[at + 1])) << 8; };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    // The end record is the last structure of an archive, so the search runs backwards; a forward
    // search could stop at the same four bytes inside packed data.
    const std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos) return files;
    // In the end record, offset 16 holds where the central directory starts and offset 10 how many
    // entries it has.
    std::size_t at = u32(end + 16);
    // An entry has 46 fixed bytes before its name. The second condition ends the walk when fewer
    // than that remain, even if the count promises more.
    for (uint32_t n = u16(end + 10); n > 0 && at + 46 <= zip.size(); --n) {
        // The sizes come from the central directory because a local header may hold zeros there
        // when the archive was written as a stream.
        const uint32_t method = u16(at + 10), packed = u32(at + 20), size = u32(at + 24);
        const uint32_t nameLength = u16(at + 28), extra = u16(at + 30), comment = u16(at + 32);
        const uint32_t local = u32(at + 42);
        const std::string name = zip.substr(at + 46, nameLength);
        // The data follow the local header: 30 fixed bytes, then that header's own name and extra
        // field, whose length may differ from the central entry's. For xl/worksheets/sheet1.xml,
        // 24 characters and no extra field, they begin 54 bytes after the header.
        const std::size_t data = local + 30 + u16(local + 26) + u16(local + 28);
        // The buffer has its full size from the start so that inflate can write straight into it.
        // An entry with a method other than 0 or 8 keeps these zero bytes.
        std::string out(size, '\0');
        if (method == 0) {
            out = zip.substr(data, size);
        } else if (method == 8) {
            z_stream z{};
            // Negative window bits mean raw deflate: a ZIP entry carries no zlib header or
            // checksum, and inflate would refuse the data if it expected them.
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));
            z.avail_in = packed;
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = size;
            // A single call will do, since the whole input and room for the whole output are
            // already in memory.
            inflate(&z, Z_FINISH);
            inflateEnd(&z);
        }
        files[name] = out;
        // The next entry begins after this one's fixed part and its three fields of variable
        // length.
        at += 46 + nameLength + extra + comment;
    }
    return files;
}

// The smallest text size on any page of a PDF: the font size times the scale of the text
// matrix, over every piece of text shown (Cairo writes pages as deflated streams).
double smallestTextSize(const std::string& pdf, int& texts) {
    // With no text found the result stays infinite, which passes any lower limit. A caller must
    // therefore look at the number of texts as well.
    double smallest = INFINITY;
    texts = 0;
    // Streams are found by their keywords, without reading the PDF's object table. Those that do
    // not inflate are passed over.
    for (std::size_t at = 0; (at = pdf.find("stream", at)) != std::string::npos;) {
        std::size_t begin = at + 6;
        // The line end after the keyword is not part of the data. Left in, it would stand where
        // uncompress expects the zlib header, and the stream would be skipped.
        if (pdf.compare(begin, 2, "\r\n") == 0)
            begin += 2;
        else if (pdf[begin] == '\n')
            ++begin;
        const std::size_t finish = pdf.find("endstream", begin);
        if (finish == std::string::npos) break;
        // Nine is the length of "endstream". The search must resume after the whole word, or it
        // would find the "stream" inside it and take what lies between two streams for data.
        at = finish + 9;
        // Room for 4 MiB (1 << 22 bytes) of inflated content. A stream that needs more makes
        // uncompress fail and is skipped like one that is not deflated.
        std::string page(1 << 22, '\0');
        // On the way in this is the room in the buffer, on the way out the number of bytes
        // written, to which the page is then cut.
        uLongf length = page.size();
        if (uncompress(reinterpret_cast<Bytef*>(page.data()), &length,
                       reinterpret_cast<const Bytef*>(pdf.data() + begin), finish - begin) != Z_OK)
            continue;
        page.resize(length);
        // In PDF content the operands stand before their operator. Numbers are therefore collected
        // until a token that is not a number arrives, which may then use them.
        std::vector<double> numbers;
        // Both stay in force from one text to the next until another Tm or Tf changes them, and
        // start afresh with each stream.
        double scale = 1.0, font = 1.0;
        std::size_t i = 0;
        while (i < page.size()) {
            if (page[i] == '(' || page[i] == '<') {
                // Strings are jumped over whole, so that the text or glyph codes in them are not
                // taken for numbers or operators. A backslash takes the next character with it, so
                // \) does not end the string.
                const char close = page[i] == '(' ? ')' : '>';
                while (i < page.size() && page[i] != close) i += page[i] == '\\' ? 2 : 1;
                ++i;
                continue;
            }
            if (std::isspace(static_cast<unsigned char>(page[i])) != 0) {
                ++i;
                continue;
            }
            // A token also ends where a string opens, because the two need no space between them.
            std::size_t j = i;
            while (j < page.size() && std::isspace(static_cast<unsigned char>(page[j])) == 0 && page[j] != '(' &&
                   page[j] != '<')
                ++j;
            const std::string token = page.substr(i, j - i);
            i = j;
            char* end = nullptr;
            const double v = std::strtod(token.c_str(), &end);
            // Only a token that strtod reads to its very end is a number: 12 is one, while 12a
            // goes on to be treated as an operator.
            if (!token.empty() && *end == '\0') {
                numbers.push_back(v);
                continue;
            }
            // Of the six operands a b c d e f, the fourth and third from the end are c and d.
            // Their length is the vertical scale, also for turned text: 1 0 0 1 72 700 gives 1,
            // and 0 2 −2 0 72 700 gives 2.
            if (token == "Tm" && numbers.size() >= 6)
                scale = std::hypot(numbers[numbers.size() - 4], numbers[numbers.size() - 3]);
            // The size is the operand next to the operator. The font's name before it is no
            // number, so it has already emptied the list: after "/F1 12 Tf" only 12 is there.
            if (token == "Tf" && !numbers.empty()) font = numbers.back();
            if (token == "Tj" || token == "TJ") {
                // Either factor may carry the size: font 12 at scale 1 counts as 12, and font 1 at
                // scale 9 as 9. The sign is dropped, as a negative font size only mirrors the
                // text.
                smallest = std::min(smallest, std::fabs(font * scale));
                ++texts;
            }
            // Any token that is not a number ends the operand list, so no operator sees what was
            // left by an earlier one.
            numbers.clear();
        }
    }
    return smallest;
}

// GoogleTest makes a new fixture object for each test, so every test starts with its own folder
// and empty out and err. Within a test both persist: files stay from one run to the next unless
// the test removes them.
class ReportRun : public ::testing::Test {
protected:
    // Writes or replaces a file in the test's folder and returns its full path. The stream is a
    // temporary that closes at the end of its statement, so the file is complete before the path
    // is used. A folder within the name, as in sub/a.dat, must already exist.
    std::string put(const std::string& name, const std::string& text) const {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Runs the command; what it printed lands in out and err.
    int run(std::vector<std::string> args) {
        // The program's name takes the place of argv[0]. It has to go in before the pointers are
        // taken, because inserting moves the strings they would point to.
        args.insert(args.begin(), "resonance-report");
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        std::FILE* o = std::tmpfile();
        std::FILE* e = std::tmpfile();
        const int code = report::runReport(static_cast<int>(argv.size()), argv.data(), o, e);
        // Both texts are replaced at each run, so expectations after two runs see only what the
        // second one printed. readBack also closes the stream.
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
    // A folder is listed in no particular order, so the names are sorted to be comparable with a
    // list. Hidden files are included, which is how a temporary left behind shows up.
    std::vector<std::string> names(const fs::path& folder) const {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        return left;
    }

    // This must stay above dir: members are initialised in the order of their declaration, and dir
    // takes its path from here.
    tests::TemporaryDirectory temporary{"report_run_test", tests::TemporaryDirectory::Enter::NO};
    const fs::path dir = temporary.path();
    std::string out, err;
};

// Cairo and fontconfig keep fonts for the whole run; they are let go at the end, as the tool does.
class DrawingCaches : public ::testing::Environment {
public:
    void TearDown() override { report::releaseDrawingCaches(); }
};
// Registration happens while statics are initialised, before any test runs. GoogleTest owns the
// object from then on and deletes it, so nothing here may do so.
const auto* const drawingCaches = ::testing::AddGlobalTestEnvironment(new DrawingCaches);

TEST_F(ReportRun, WritesTheCsvFilesOfAKnownFileByteForByte) {
    const std::string input = put("known.dat", KNOWN_FILE);
    // Without -o the outputs land beside the input.
    ASSERT_EQ(run({input}), 0) << err;
    EXPECT_EQ(tests::contentOf(dir / "known.csv"),
              "record,chain,frequency_hz,amplitude_ratio,phase_deg\n"
              "1,1,200.000000,3.671810,-18.339867\n"
              "2,1,215.000000,5.785681,-33.296763\n"
              "3,1,225.000000,8.548559,-58.804783\n"
              "4,1,232.000000,9.914735,-89.194581\n"
              "5,1,240.000000,7.894894,-122.529069\n"
              "6,1,255.000000,4.295945,-151.340112\n"
              "7,2,230.000000,9.500000,-80.000000\n"
              "8,2,240.000000,8.000000,-120.000000\n"
              "9,3,100.000000,1.226008,-3.113141\n"
              "10,3,130.000000,1.451728,-4.795429\n"
              "11,3,160.000000,1.887654,-7.688439\n"
              "12,3,190.000000,2.934894,-14.300663\n");
    // A chain without a fit keeps all its columns: the verdict of chain 2 is still the eleventh
    // field, after eight empty ones. In chain 1 the bandwidth is f0 / Q, 232.181 / 9.7795 =
    // 23.7416. Its delay is split over two literals, which join to -0.00166801.
    EXPECT_EQ(
        tests::contentOf(dir / "known-fit.csv"),
        "chain,records,f0_hz,f0_sigma_hz,q,q_sigma,bandwidth_hz,bandwidth_sigma_hz,peak_ratio,residual_rms,verdict,"
        "kind,gain,gain_sigma,delay_ms,delay_sigma_ms,ratio_noise,phase_noise_deg,suspect_hz,suspect_deviation,"
        "without_f0_hz,without_f0_sigma_hz,without_q,without_q_sigma,without_bandwidth_hz,without_bandwidth_sigma_hz,"
        "without_verdict\n"
        "1,6,232.181,0.0885078,9.7795,0.0654092,23.7416,0.159243,9.79444,0.00699263,ok,series,1.00022,0.00572534,-0."
        "00166801,0.00332215,0.0102173,0.367972,,,,,,,,,\n"
        "2,2,,,,,,,,,too few points,,,,,,,,,,,,,,,,\n"
        "3,4,,,,,,,,,peak not covered,,,,,,,,,,,,,,,,\n");
    // The terminal's table speaks the report's language, Russian by default.
    EXPECT_NE(out.find("known.dat: записей: 12, цепочек: 3"), std::string::npos) << out;
    EXPECT_NE(out.find("пик не охвачен"), std::string::npos) << out;
    // A run with nothing to warn of leaves the error stream empty.
    EXPECT_EQ(err, "");
}

TEST_F(ReportRun, WritesEveryOutputIntoTheDirectoryAndNoTemporary) {
    const std::string input = put("known.dat", KNOWN_FILE);
    // The folder does not exist yet; the run has to make it.
    ASSERT_EQ(run({input, "-o", (dir / "out").string()}), 0) << err;
    std::vector<std::string> expected;
    for (const std::string& ending : OUTPUT_ENDINGS) expected.push_back("known" + ending);
    std::sort(expected.begin(), expected.end());
    // Comparing the whole list catches a missing output and a forgotten temporary alike.
    EXPECT_EQ(names(dir / "out"), expected);
    EXPECT_EQ(tests::contentOf(dir / "out" / "known.pdf").substr(0, 5), "%PDF-");
    EXPECT_NE(tests::contentOf(dir / "out" / "known-phase.svg").find("<svg"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "known.csv"));
}

TEST_F(ReportRun, TheWorkbookHoldsNumbers) {
    const std::string input = put("known.dat", KNOWN_FILE);
    ASSERT_EQ(run({input}), 0) << err;
    const std::map<std::string, std::string> files = unzip(tests::contentOf(dir / "known.xlsx"));
    // Checked before the lookups with at(), which would throw and end the test without saying
    // which sheet is missing.
    ASSERT_EQ(files.count("xl/worksheets/sheet1.xml"), 1u);
    ASSERT_EQ(files.count("xl/worksheets/sheet2.xml"), 1u);
    // A cell without a type attribute holds a number, whatever the reader's locale.
    const std::regex cell(R"re(<c r="([A-Z]+)([0-9]+)"([^>]*)>(?:<v>([^<]*)</v>)?</c>)re");
    std::map<std::string, std::pair<std::string, std::string>> records, fits;  // "C2" → attributes, value
    for (auto [sheet, into] :
         {std::pair{"xl/worksheets/sheet1.xml", &records}, std::pair{"xl/worksheets/sheet2.xml", &fits}})
        for (std::sregex_iterator i(files.at(sheet).begin(), files.at(sheet).end(), cell), end; i != end; ++i)
            (*into)[(*i)[1].str() + (*i)[2].str()] = {(*i)[3].str(), (*i)[4].str()};
    // Row 1 holds the headers, so record n stands in row n + 1: record 12, at 190 Hz, is found in
    // C13 and E13.
    const std::vector<std::pair<std::string, double>> numbers = {
        {"A2", 1}, {"B2", 1}, {"C2", 200.0}, {"D2", 3.67181}, {"E2", -18.339867}, {"C13", 190.0}, {"E13", -14.300663}};
    for (const auto& [at, value] : numbers) {
        SCOPED_TRACE(at);
        ASSERT_EQ(records.count(at), 1u);
        // In a workbook t="s" marks a cell whose value is an index into the shared strings, so
        // such a cell would be text.
        EXPECT_EQ(records[at].first.find("t=\"s\""), std::string::npos);
        EXPECT_NEAR(std::stod(records[at].second), value, 1e-5);
    }
    EXPECT_NE(records["C1"].first.find("t=\"s\""), std::string::npos);  // the header is text
    // Chain 1's f0, its σ and Q are numbers; chain 2, too few points, has none.
    for (const char* at : {"D2", "E2", "F2"}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(fits[at].first.find("t=\"s\""), std::string::npos);
    }
    EXPECT_NEAR(std::stod(fits["D2"].second), 232.2, 0.3);
    // Row 3 is chain 2. The lookup uses count because the subscript would add the missing key to
    // the map.
    EXPECT_EQ(fits.count("D3"), 0u);
}

TEST_F(ReportRun, PlotsShowEveryPointInItsChainsColourAlsoAcrossHalfATurn) {
    // Chain 4: model circuit 2 up to 450 Hz, where the phase passes −180° and is stored as +178°.
    std::vector<Row> rows;
    // The known rows are read back from a file so that they can be joined with computed ones and
    // written out again under one count.
    const results::ReadResult known = results::readResultsFile(put("known.dat", KNOWN_FILE).c_str());
    for (int i = 0; i < known.table.resultCount; ++i)
        rows.push_back({known.table.chainNumber[i], known.table.frequency[i], known.table.amplitudeRatio[i],
                        known.table.phaseDifference[i]});
    for (int f : {204, 220, 228, 232, 236, 244, 280, 360, 450}) rows.push_back(modelRow(4, 2, f));
    // The case rests on the last point having been wrapped. Should the model change so that it no
    // longer is, the test stops here instead of passing without having tried the wrap.
    ASSERT_GT(rows.back().phaseDeg, 170.0);
    const std::string input = put("wrapped.dat", resultsText(rows));
    ASSERT_EQ(run({input}), 0) << err;
    const results::ReadResult read = results::readResultsFile(input.c_str());
    const std::vector<report::Chain> chains = report::chainsOf(report::Records{read.table, read.exact});
    ASSERT_EQ(chains.size(), 4u);
    ASSERT_EQ(chains[3].fit.verdict, report::Verdict::OK);
    // The file keeps the phase at about +178°, while the plot continues the curve downwards to
    // about −182°, one turn less. The tolerance covers the rounding on the way through the file.
    EXPECT_NEAR(report::plottedValues(chains[3], report::Characteristic::PHASE).back(), rows.back().phaseDeg - 360.0,
                1e-3);

    // Points no other chain's marker or the legend covers: chain 1 at 200, 2 at 230, 3 at 100,
    // 4 at 450 Hz (its last point, the wrapped one).
    const std::vector<std::pair<std::size_t, std::size_t>> probes = {{0, 0}, {1, 0}, {2, 0}, {3, 8}};
    for (report::Characteristic view : {report::Characteristic::AMPLITUDE, report::Characteristic::PHASE}) {
        const bool amplitude = view == report::Characteristic::AMPLITUDE;
        SCOPED_TRACE(amplitude ? "amplitude" : "phase");
        cairo_surface_t* png = cairo_image_surface_create_from_png(
            (dir / (amplitude ? "wrapped-amplitude.png" : "wrapped-phase.png")).c_str());
        // Cairo returns a surface object even when the file cannot be read, so the failure shows
        // in the status and not as a null pointer.
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(png), report::PLOT_WIDTH);
        EXPECT_EQ(cairo_image_surface_get_height(png), report::PLOT_HEIGHT);
        const unsigned char* data = cairo_image_surface_get_data(png);
        const int stride = cairo_image_surface_get_stride(png);
        auto pixel = [&](double x, double y) {
            // The stride counts bytes and may be larger than four times the width, so the row is
            // found in bytes first and only then read as 32-bit pixels.
            const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<int>(y) * stride);
            // The mask drops the top byte, which is alpha or unused, and leaves 0xRRGGBB, the form
            // that rgb builds below.
            return row[static_cast<int>(x)] & 0xFFFFFFu;
        };
        auto rgb = [](report::Rgb c) {
            // Colour parts run from 0 to 1 and are rounded to whole bytes: a third gives 85, which
            // is 0x55.
            return uint32_t(std::lround(c.r * 255)) << 16 | uint32_t(std::lround(c.g * 255)) << 8 |
                   uint32_t(std::lround(c.b * 255));
        };
        // The same function and size as for the picture on disk, so the coordinates worked out
        // here are those of its pixels.
        const report::PlotLayout l = report::plotLayout(chains, view, report::PLOT_WIDTH, report::PLOT_HEIGHT);
        for (const auto& [k, point] : probes) {
            SCOPED_TRACE(testing::Message() << "chain " << chains[k].number << ", point " << point);
            const double value = report::plottedValues(chains[k], view)[point];
            const double x = report::markerX(l, chains[k].points[point].frequencyHz), y = report::markerY(l, value);
            // Image rows count downwards, so l.y is the top edge. A marker outside the area ends
            // the test before its pixel is read.
            ASSERT_GT(y, l.y);
            ASSERT_LT(y, l.y + l.height);
            // The colour goes by the chain's place in the list, starting at 0, and not by its
            // number.
            EXPECT_EQ(pixel(x, y), rgb(report::chainColour(k)));
        }
        EXPECT_EQ(pixel(l.x + 2, l.y + l.height - 3), 0x555555u);  // the area, DARKGRAY
        EXPECT_EQ(pixel(2, 2), 0xAAAAAAu);                         // the frame, LIGHTGRAY
        cairo_surface_destroy(png);
    }
}

TEST_F(ReportRun, FortyChainsStayReadable) {
    std::vector<Row> rows;
    // Five records for each of 40 chains make 200 rows. The model circuits 0 to 6 take turns, so
    // chain 8 uses circuit 0 again.
    for (int16_t chain = 1; chain <= 40; ++chain)
        for (int f : {200, 225, 232, 240, 265})
            rows.push_back(modelRow(chain, static_cast<int16_t>((chain - 1) % 7), f));
    const std::string input = put("many.dat", resultsText(rows));
    ASSERT_EQ(run({input}), 0) << err;
    int texts = 0;
    const double smallest = smallestTextSize(tests::contentOf(dir / "many.pdf"), texts);
    // Every chain has its row in the fit table and its block in the records: hundreds of texts,
    // on pages beyond the two a short report has.
    EXPECT_GT(texts, 300);
    // The match keeps iterators into the string it searched, so the PDF needs a name and must
    // outlive pages.
    const std::string pdf = tests::contentOf(dir / "many.pdf");
    std::smatch pages;
    ASSERT_TRUE(std::regex_search(pdf, pages, std::regex("/Count ([0-9]+)")));
    EXPECT_GE(std::stoi(pages[1]), 3);
    // The count of texts checked above gives this its weight, since a PDF in which no text was
    // found would pass here too.
    EXPECT_GE(smallest, 8.0);
    // Every chain has its place in the legend, with a shape and colour pair of its own.
    const results::ReadResult read = results::readResultsFile(input.c_str());
    const std::vector<report::Chain> chains = report::chainsOf(report::Records{read.table, read.exact});
    const report::PlotLayout l =
        report::plotLayout(chains, report::Characteristic::AMPLITUDE, report::PLOT_WIDTH, report::PLOT_HEIGHT);
    EXPECT_GE(l.legendColumns, 2);
    EXPECT_GT(l.width, report::PLOT_WIDTH / 2.0);
    // Equal pairs fall together in a set, so its size matches the number of chains only if no two
    // chains look the same.
    std::set<std::pair<int, uint32_t>> looks;
    for (std::size_t k = 0; k < chains.size(); ++k) {
        const report::Rgb c = report::chainColour(k);
        looks.insert({static_cast<int>(report::chainShape(k)),
                      uint32_t(c.r * 255) << 16 | uint32_t(c.g * 255) << 8 | uint32_t(c.b * 255)});
    }
    EXPECT_EQ(looks.size(), chains.size());
}

TEST_F(ReportRun, AFailedWriteLeavesTheEarlierOutputsAsTheyWere) {
    const std::string input = put("known.dat", KNOWN_FILE);
    const fs::path folder = dir / "out";
    ASSERT_EQ(run({input, "-o", folder.string()}), 0) << err;
    std::map<std::string, std::string> before;
    // The whole contents are kept, not just names or sizes, so that a replaced file is noticed
    // even when its length is the same.
    for (const std::string& name : names(folder)) before[name] = tests::contentOf(folder / name);
    // Other data, so that every output would change, and files that may not grow past a limit:
    // the CSVs always fit, the first output that does not is the one named.
    std::string changed = KNOWN_FILE;
    // The amplitude of record 1 changes while the file keeps its length: eight characters give way
    // to eight.
    changed.replace(changed.find("3.671810"), 8, "3.600000");
    put("known.dat", changed);
    struct Case {
        rlim_t limit;
        const char* failing;
    };
    // The rising limits move the failure along the list of outputs: the workbook first, then the
    // PDF once the workbook fits, then the amplitude plot. If an output's size changes much, its
    // limit here has to follow.
    for (const Case& c : {Case{4096, "known.xlsx: cannot write"}, Case{16384, "known.pdf: cannot write"},
                          Case{60000, "known-amplitude.svg: cannot write"}}) {
        SCOPED_TRACE(c.failing);
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        // By default this signal ends the process when a file would pass the limit. Ignored, it
        // lets the write fail with an error that the report can handle.
        const auto previous = signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        // Only the soft limit is lowered. It can be raised again up to the hard one, whereas a
        // lowered hard limit could not be taken back without privileges.
        small.rlim_cur = c.limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const int code = run({input, "-o", folder.string()});
        // Limit and signal are put back before the first expectation, so that neither a failure
        // nor a later test runs under them.
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, previous);
        EXPECT_EQ(code, report::EXIT_WRITE_FAILED);
        EXPECT_NE(err.find(c.failing), std::string::npos) << err;
        EXPECT_NE(err.find("no output was replaced"), std::string::npos) << err;
        std::map<std::string, std::string> after;
        for (const std::string& name : names(folder)) after[name] = tests::contentOf(folder / name);
        EXPECT_EQ(after.size(), before.size());  // no temporary left behind
        // Compared as a plain truth value so that a failure does not print the contents of the
        // binary files.
        EXPECT_TRUE(after == before);
    }
}

TEST_F(ReportRun, ARejectedFileNamesItsLineAndNothingIsWritten) {
    struct Case {
        const char* text;  // nullptr: no such file
        const char* message;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {nullptr, "bad.dat: cannot be opened"},
        {"// only a comment\r\n", "bad.dat:2: no count of records"},
        {"  0\r\n", "bad.dat:1: count of records out of range"},
        {"  2\r\n\t1\t1\t200.000000\t1.000000\t-10.000000\r\n", "bad.dat:3: file ends before the last row"},
        {"  1\r\n\t1\t1\tabc\t1.000000\t-10.000000\r\n", "bad.dat:2: not a number"},
        {"  1\r\n\t1\t1000\t200.000000\t1.000000\t-10.000000\r\n", "bad.dat:2: chain number out of range"},
        {"  2\r\n\t1\t1\t200.000000\t1.000000\t-10.000000\r\n\t2\t1.5\t210.000000\t1.000000\t-10.000000\r\n",
         "bad.dat:3: not a whole number"},
        {"// a comment\r\n  3\r\n\t1\t1\t200.000000\t1.000000\t-10.000000\r\n\t2\t1\t210.000000\t0.000000\t-10.000000\r\n"
         "\t3\t1\t220.000000\t1.000000\t-10.000000\r\n",
         "bad.dat:4: amplitude ratio 0 is not positive (record 2, chain 1)"},
        {"  2\r\n\t1\t1\t200.000000\t1.000000\t-10.000000\r\n\t2\t1\t210.000000\t-1.500000\t-10.000000\r\n",
         "bad.dat:3: amplitude ratio -1.5 is not positive"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string good = put("good.dat", KNOWN_FILE);
        const std::string bad = c.text != nullptr ? put("bad.dat", c.text) : (dir / "bad.dat").string();
        // The good file comes first, so this also shows that it is not reported when a later input
        // is rejected. The second run repeats the check without -o, where outputs would land
        // beside the inputs.
        EXPECT_EQ(run({good, bad, "-o", (dir / "out").string()}), report::EXIT_REJECTED);
        EXPECT_EQ(run({good, bad}), report::EXIT_REJECTED);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir / "out"));
        EXPECT_EQ(names(dir), (c.text != nullptr ? std::vector<std::string>{"bad.dat", "good.dat"}
                                                 : std::vector<std::string>{"good.dat"}));
        // Taken away so that the next case starts with good.dat alone. Removing a file that was
        // never made is no error here.
        fs::remove(dir / "bad.dat");
    }
}

TEST_F(ReportRun, RowsBeyondTheCountAreNamedAndLeftOut) {
    // The count says 6 of the 12 rows: the program reads six, the report says where the rest begin.
    std::string text = KNOWN_FILE;
    // Only the count changes; all 12 rows stay in the file.
    text.replace(text.find("  12\r\n"), 6, "  6\r\n");
    const std::string input = put("short.dat", text);
    ASSERT_EQ(run({input}), 0) << err;
    EXPECT_NE(err.find("short.dat:11: warning: more rows than the count of 6"), std::string::npos) << err;
    const std::string csv = tests::contentOf(dir / "short.csv");
    // One line of headers and six records.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 7);
}

TEST_F(ReportRun, TheKindCanBeChosenForAllChainsOrOne) {
    // Chain 1 of the known file is a series circuit: taken as parallel, no form describes it.
    const std::string input = put("known.dat", KNOWN_FILE);
    for (const char* kind : {"parallel", "1=parallel"}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(run({input, "--kind", kind}), 0) << err;
        // The leading line break ties the match to the start of a row, and the empty fields show
        // that no f0, Q or other fitted value is given along with this verdict.
        EXPECT_NE(tests::contentOf(dir / "known-fit.csv").find("\n1,6,,,,,,,,,model does not fit,"), std::string::npos);
    }
    // A kind for one chain and a kind for all may be given together. Chain 1 is not named, so it
    // takes the general one and is fitted as series.
    ASSERT_EQ(run({input, "--kind", "2=parallel", "--kind", "series"}), 0) << err;
    EXPECT_NE(tests::contentOf(dir / "known-fit.csv").find(",ok,series,"), std::string::npos);
}

// In English the workbook's headers and words are English and the CSV files, data for other
// programs, stay byte for byte as they are.
TEST_F(ReportRun, InEnglishTheWorkbookSpeaksEnglishAndTheCsvFilesStayAsTheyAre) {
    const std::string input = put("known.dat", KNOWN_FILE);
    ASSERT_EQ(run({input}), 0) << err;
    // Both CSV files are read now because the English run writes to the same names.
    const std::string csv = tests::contentOf(dir / "known.csv");
    const std::string fitCsv = tests::contentOf(dir / "known-fit.csv");
    ASSERT_EQ(run({input, "--lang=en"}), 0) << err;
    EXPECT_EQ(tests::contentOf(dir / "known.csv"), csv);
    EXPECT_EQ(tests::contentOf(dir / "known-fit.csv"), fitCsv);
    const std::map<std::string, std::string> files = unzip(tests::contentOf(dir / "known.xlsx"));
    // All parts below xl/ are joined into one text, so a word is found whether it sits in a sheet,
    // in the shared strings or among the sheet names.
    std::string words;
    for (const auto& [name, text] : files)
        if (name.rfind("xl/", 0) == 0) words += text;
    for (const char* english :
         {"Frequency (Hz)", "Amplitude ratio", "Verdict", "too few points", "Records", "Fit", "Suspect point (Hz)"})
        EXPECT_NE(words.find(english), std::string::npos) << english;
    EXPECT_EQ(words.find("\xD0"), std::string::npos);  // no Cyrillic letter (UTF-8 lead bytes D0, D1)
    EXPECT_EQ(words.find("\xD1"), std::string::npos);
    ASSERT_EQ(run({input}), 0) << err;  // and Russian again without the option
    std::string russian;
    for (const auto& [name, text] : unzip(tests::contentOf(dir / "known.xlsx"))) russian += text;
    EXPECT_NE(russian.find("Частота (Гц)"), std::string::npos);
}

TEST_F(ReportRun, BadArgumentsWriteNothing) {
    const std::string a = put("a.dat", KNOWN_FILE);
    fs::create_directory(dir / "sub");
    // The same name in another folder: with -o both inputs would be written to out/a.csv and its
    // companions.
    const std::string b = put("sub/a.dat", KNOWN_FILE);
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {{}, "no results file given"},
        {{a, "-o"}, "-o wants one folder"},
        {{a, "-o", ""}, "-o wants one folder"},
        {{a, b, "-o", (dir / "out").string()}, "would also be written for"},
        {{a, "--kind"}, "--kind wants"},
        {{a, "--kind", "both"}, "--kind wants"},
        {{a, "--kind=both"}, "--kind wants"},
        {{a, "--kind", "0=series"}, "--kind wants"},
        {{a, "--kind", "1=tank"}, "--kind wants"},
        {{a, "--kind", "x=series"}, "--kind wants"},
        {{a, "--frequency-error", "-1"}, "--frequency-error wants"},
        {{a, "--frequency-error", "0.03%"}, "--frequency-error wants"},
        {{a, "--lang=xx"}, "no language xx"},
        {{a, "--lang="}, "no language"},
        {{a, "--colour"}, "no such option --colour"},
        {{a, "-x"}, "no such option -x"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // No case makes an output, so the same folder serves them all, and a file left by one
        // would show in the checks of the next.
        EXPECT_EQ(run(c.args), report::EXIT_REJECTED);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir / "a.csv"));
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
}

TEST_F(ReportRun, OptionsMayCarryTheirValueAfterAnEqualsSign) {
    const std::string input = put("known.dat", KNOWN_FILE);
    ASSERT_EQ(run({input, "--kind=parallel", "--frequency-error=0.03"}), 0) << err;
    EXPECT_NE(tests::contentOf(dir / "known-fit.csv").find("\n1,6,,,,,,,,,model does not fit,"), std::string::npos);
    // After "--" everything is a file, also a name that begins with a dash.
    const std::string dashed = put("-dashed.dat", KNOWN_FILE);
    ASSERT_EQ(run({"--", dashed}), 0) << err;
    EXPECT_TRUE(fs::exists(dir / "-dashed.pdf"));
}

TEST_F(ReportRun, HelpAndVersionAnswerOnStandardOutputAndWriteNothing) {
    const std::string input = put("known.dat", KNOWN_FILE);
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        EXPECT_EQ(run({input, option}), 0);
        EXPECT_NE(out.find("Использование: resonance-report"), std::string::npos) << out;
        EXPECT_NE(out.find("--frequency-error ПРОЦЕНТ"), std::string::npos);
        EXPECT_EQ(err, "");
    }
    // In the language asked for, wherever --lang stands.
    EXPECT_EQ(run({"--help", "--lang=en"}), 0);
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the output begins with the text.
    EXPECT_EQ(out.rfind("Usage: resonance-report", 0), 0u) << out;
    EXPECT_EQ(run({"--version"}), 0);
    EXPECT_EQ(out.rfind("resonance-report 1.", 0), 0u) << out;
    EXPECT_EQ(err, "");
    // The input was given together with --help above, and still no report of it was made.
    EXPECT_EQ(names(dir), std::vector<std::string>{"known.dat"});
}

// An input is never overwritten: not as its own output, nor as another input's; nothing is
// written then, exit 2.
TEST_F(ReportRun, NoOutputMayReplaceAnInput) {
    struct Case {
        std::vector<std::string> inputs;  // file names in the folder, all given
        const char* message;
    };
    const std::vector<Case> cases = {
        {{"lab.csv"}, "lab.csv: its report"},
        {{"run.pdf"}, "its report"},
        {{"run.xlsx"}, "would overwrite the input"},
        // run-fit.dat writes run-fit.csv, which is run.dat's table of fits.
        {{"run.dat", "run-fit.dat"}, "run-fit.csv would also be written for"},
        {{"run.dat", "run.csv"}, "would overwrite the input"},
        {{"run.dat", "run.txt"}, "would also be written for"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputs.back());
        std::vector<std::string> args;
        for (const std::string& name : c.inputs) args.push_back(put(name, KNOWN_FILE));
        // Taken after the inputs are in place and before the run, so any name that is added or
        // lost counts as a difference.
        const std::vector<std::string> before = names(dir);
        EXPECT_EQ(run(args), report::EXIT_REJECTED);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(names(dir), before);
        for (const std::string& name : c.inputs) EXPECT_EQ(tests::contentOf(dir / name), KNOWN_FILE);
        // The folder is emptied because the cases use the same names again, and a file left over
        // would change what the next one tests.
        for (const std::string& name : names(dir)) fs::remove(dir / name);
    }
    // A report of its own name elsewhere is no input's: allowed.
    const std::string plot = put("run-phase.svg", KNOWN_FILE);
    // The outputs extend the name run-phase, giving run-phase.csv or run-phase-phase.svg, and none
    // of them is run-phase.svg itself.
    EXPECT_EQ(run({plot}), 0) << err;
    EXPECT_EQ(tests::contentOf(dir / "run-phase.svg"), KNOWN_FILE);
    // Through another name of the same folder, too.
    const std::string input = put("lab.csv", KNOWN_FILE);
    // The folder is spelled differently but is the same one, so comparing the paths as text would
    // not reveal that lab.csv is both input and output.
    EXPECT_EQ(run({input, "-o", (dir / "." / "").string()}), report::EXIT_REJECTED);
    EXPECT_EQ(tests::contentOf(dir / "lab.csv"), KNOWN_FILE);
}

// A name in another code page (a Windows share's bytes) reports as any other: the PDF shows it
// with the bytes it cannot read replaced.
TEST_F(ReportRun, ANameThatIsNotUtf8IsReportedAsAnyOther) {
    const std::string name = "\xEF\xF0\xE8\xEC\xE5\xF0.dat";  // "пример" in CP1251
    const std::string input = put(name, KNOWN_FILE);
    ASSERT_EQ(run({input}), 0) << err;
    const std::string base = "\xEF\xF0\xE8\xEC\xE5\xF0";
    // The bytes of the name are carried over unchanged into the names of the outputs; only the
    // text shown in the PDF is altered.
    for (const std::string& ending : OUTPUT_ENDINGS) EXPECT_TRUE(fs::exists(dir / (base + ending))) << ending;
    EXPECT_EQ(tests::contentOf(dir / (base + ".pdf")).substr(0, 5), "%PDF-");
}

// A run killed in the middle leaves its temporaries; the next run in that folder removes them,
// but not those of a run that is still going.
TEST_F(ReportRun, TheTemporariesOfAKilledRunGoAtTheNextRun) {
    const std::string input = put("known.dat", KNOWN_FILE);
    // A child that ends at once supplies a process number that belonged to a real process and is
    // no longer in use.
    pid_t ended = ::fork();
    // The child leaves by _exit so that it neither runs the exit handlers nor writes out buffered
    // output copied from the test process.
    if (ended == 0) ::_exit(0);
    // The check also keeps a failed fork's −1 from reaching waitpid, where it would mean any
    // child. The wait is needed because an ended child keeps its process number until it is
    // collected.
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    char stale[64], live[64];
    // The name carries the number of the process that made it, padded to seven digits: process
    // 1234 gives .resonance-0001234-abcdef.
    std::snprintf(stale, sizeof stale, ".resonance-%07d-abcdef", static_cast<int>(ended));
    // The test's own process is certainly still running, so a temporary with its number stands for
    // a run in progress.
    std::snprintf(live, sizeof live, ".resonance-%07d-abcdef", static_cast<int>(::getpid()));
    put(stale, "half a report");
    put(live, "another run's report in the making");
    ASSERT_EQ(run({input}), 0) << err;
    EXPECT_FALSE(fs::exists(dir / stale));
    EXPECT_TRUE(fs::exists(dir / live));
    std::vector<std::string> hidden;
    for (const std::string& n : names(dir))
        if (n[0] == '.') hidden.push_back(n);
    // The full list shows two things at once: the live temporary was spared, and the run that just
    // finished left none of its own.
    EXPECT_EQ(hidden, std::vector<std::string>{live});
}

}  // namespace
