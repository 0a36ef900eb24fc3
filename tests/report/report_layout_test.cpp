// The report's pages and plots as a reader sees them: every word of the PDF (as pdftotext finds
// it, with its box) and of the SVG plots (the glyphs of each drawn text) stays on the page, no
// two words overlap, and no word is two texts run together, for 1, 2 and 40 chains, in Russian,
// in English and with every text half as long again as its translation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "drawing.h"
#include "link/circuit_model.h"
#include "report_run.h"
#include "results/results_file.h"
#include "support/file_contents.h"
#include "support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

struct Box {
    double x0, y0, x1, y1;
    std::string word;
    int page;
};

struct Words {
    double width = 0.0, height = 0.0;
    std::vector<Box> boxes;
};

// Boxes that overlap by less than this (points) are only touching.
constexpr double TOUCHING = 0.3;

bool overlap(const Box& a, const Box& b) {
    return a.page == b.page && std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > TOUCHING &&
           std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > TOUCHING;
}

std::string describe(const Box& b) {
    std::ostringstream s;
    s << "\"" << b.word << "\" on page " << b.page << " at " << b.x0 << "," << b.y0 << "–" << b.x1 << "," << b.y1;
    return s.str();
}

// Every fault of the words: outside the page, or over another word.
std::vector<std::string> layoutFaults(const Words& w) {
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < w.boxes.size(); ++i) {
        const Box& a = w.boxes[i];
        if (a.x0 < 0.0 || a.y0 < 0.0 || a.x1 > w.width || a.y1 > w.height) faults.push_back("outside: " + describe(a));
        for (std::size_t j = i + 1; j < w.boxes.size(); ++j)
            if (overlap(a, w.boxes[j])) faults.push_back("overlap: " + describe(a) + " and " + describe(w.boxes[j]));
    }
    return faults;
}

std::string attribute(const std::string& tag, const char* name) {
    const std::string key = std::string(name) + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string::npos) return "";
    const std::size_t from = at + key.size();
    return tag.substr(from, tag.find('"', from) - from);
}

std::string unescaped(std::string text) {
    for (const auto& [entity, c] : {std::pair{"&lt;", "<"}, std::pair{"&gt;", ">"}, std::pair{"&quot;", "\""},
                                    std::pair{"&apos;", "'"}, std::pair{"&amp;", "&"}})
        for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
            text.replace(at, std::string(entity).size(), c);
    return text;
}

// The words of a PDF with their boxes, by pdftotext -bbox-layout.
Words pdfWords(const fs::path& pdf) {
    Words words;
    const std::string command = "pdftotext -bbox-layout '" + pdf.string() + "' -";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return words;
    std::string xml;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) xml.append(block, n);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    const std::regex tag(R"(<(page|word)([^>]*)>([^<]*))");
    int page = 0;
    for (std::sregex_iterator i(xml.begin(), xml.end(), tag), end; i != end; ++i) {
        const std::string attributes = (*i)[2].str();
        if ((*i)[1] == "page") {
            ++page;
            words.width = std::stod(attribute(attributes, "width"));
            words.height = std::stod(attribute(attributes, "height"));
            continue;
        }
        words.boxes.push_back({std::stod(attribute(attributes, "xMin")), std::stod(attribute(attributes, "yMin")),
                               std::stod(attribute(attributes, "xMax")), std::stod(attribute(attributes, "yMax")),
                               unescaped((*i)[3].str()), page});
    }
    return words;
}

// The words of a Cairo SVG: each drawn text is a group of glyph uses; a glyph's box is that of
// its outline's points (a little larger than the outline itself), and glyphs without an outline
// (blanks) part the words.
Words svgWords(const fs::path& svg) {
    const std::string text = tests::contentOf(svg);
    Words words;
    const std::regex viewBox(R"re(viewBox="0 0 ([0-9.]+) ([0-9.]+)")re");
    std::smatch m;
    if (std::regex_search(text, m, viewBox)) {
        words.width = std::stod(m[1]);
        words.height = std::stod(m[2]);
    }
    std::map<std::string, Box> glyphs;  // in the glyph's own coordinates; empty when x0 > x1
    const std::regex symbol(R"re(<symbol overflow="visible" id="([^"]+)">\s*<path[^>]* d="([^"]*)")re");
    for (std::sregex_iterator i(text.begin(), text.end(), symbol), end; i != end; ++i) {
        Box b{INFINITY, INFINITY, -INFINITY, -INFINITY, "", 1};
        std::istringstream path((*i)[2].str());
        std::vector<double> numbers;
        for (std::string token; path >> token;)
            if (std::isdigit(static_cast<unsigned char>(token.back())) != 0) numbers.push_back(std::stod(token));
        for (std::size_t k = 0; k + 1 < numbers.size(); k += 2) {
            b.x0 = std::min(b.x0, numbers[k]);
            b.x1 = std::max(b.x1, numbers[k]);
            b.y0 = std::min(b.y0, numbers[k + 1]);
            b.y1 = std::max(b.y1, numbers[k + 1]);
        }
        glyphs[(*i)[1].str()] = b;
    }
    const std::regex group(
        R"re(<g style="fill:[^"]*">((?:\s*<use xlink:href="#[^"]+" x="[^"]+" y="[^"]+"/>)+)\s*</g>)re");
    const std::regex use(R"re(<use xlink:href="#([^"]+)" x="([^"]+)" y="([^"]+)"/>)re");
    int drawn = 0;
    for (std::sregex_iterator g(text.begin(), text.end(), group), end; g != end; ++g) {
        const std::string uses = (*g)[1].str();
        bool inWord = false;
        ++drawn;
        for (std::sregex_iterator u(uses.begin(), uses.end(), use); u != end; ++u) {
            const Box& glyph = glyphs[(*u)[1].str()];
            if (!(glyph.x1 >= glyph.x0)) {
                inWord = false;
                continue;
            }
            const double x = std::stod((*u)[2]), y = std::stod((*u)[3]);
            const Box placed{
                x + glyph.x0, y + glyph.y0, x + glyph.x1, y + glyph.y1, "text " + std::to_string(drawn), 1};
            if (!inWord) {
                words.boxes.push_back(placed);
                inWord = true;
                continue;
            }
            Box& w = words.boxes.back();
            w.x0 = std::min(w.x0, placed.x0);
            w.y0 = std::min(w.y0, placed.y0);
            w.x1 = std::max(w.x1, placed.x1);
            w.y1 = std::max(w.y1, placed.y1);
        }
    }
    return words;
}

// The words of every text drawn, as they may appear on a page.
std::set<std::string> tokensOf(const std::vector<std::string>& drawn) {
    std::set<std::string> tokens;
    for (const std::string& text : drawn) {
        std::istringstream words(text);
        for (std::string w; words >> w;) tokens.insert(w);
    }
    return tokens;
}

std::string rowsText(const std::vector<std::array<double, 4>>& rows) {
    std::string text =
        "// The comments are possible, if // at the beginning of string \r\n// The number of experiments\r\n";
    text += "  " + std::to_string(rows.size()) + "\r\n";
    char row[160];
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::snprintf(row, sizeof row, "\t%zu\t%d\t%f\t%f\t%f\r\n", i + 1, int(rows[i][0]), rows[i][1], rows[i][2],
                      rows[i][3]);
        text += row;
    }
    return text;
}

// A chain of a series model circuit as the program records it, with 1 % and 0.5° of noise.
void addChain(std::vector<std::array<double, 4>>& rows, int chain, int16_t circuit, const std::vector<int>& frequencies,
              std::mt19937& engine) {
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int f : frequencies) {
        const apparatus::ModelResponse m = apparatus::modelResponse(static_cast<int16_t>(f), circuit);
        double phase = -double(m.outputPhase) * 180.0 / M_PI - f * 360.0 * 0.02065 / 1000.0 + 0.5 * noise(engine);
        if (phase < -180.0) phase += 360.0;
        const double ratio = double(m.capacitiveReactance) / m.impedance * std::exp(0.01 * noise(engine));
        rows.push_back({double(chain), double(f), ratio, phase});
    }
}

// 1, 2 or 40 chains; among the 40, chains too short to fit, one below its peak only and one
// with a point far off, so that every kind of row, note and key item is on the pages.
std::string sessionText(int chains) {
    std::mt19937 engine(11);
    std::vector<std::array<double, 4>> rows;
    for (int chain = 1; chain <= chains; ++chain) {
        const auto circuit = static_cast<int16_t>((chain - 1) % apparatus::MODEL_CIRCUIT_COUNT);
        const apparatus::ModelResonance r = apparatus::modelResonance(circuit);
        std::vector<int> frequencies;
        const int count = chains == 40 && chain == 3 ? 2 : chains == 40 && chain == 7 ? 14 : 5;
        for (int k = 0; k < count; ++k)
            frequencies.push_back(
                2 * static_cast<int>(std::lround((r.f0Hz + r.f0Hz / r.q * (-2.5 + 5.0 * k / (count - 1))) / 2.0)));
        if (chains == 40 && chain == 5) frequencies = {60, 80, 100, 120, 140};
        addChain(rows, chain, circuit, frequencies, engine);
        if (chains == 40 && chain == 7) rows[rows.size() - 7][2] *= 1.3;
    }
    return rowsText(rows);
}

class ReportLayout : public ::testing::Test {
protected:
    void TearDown() override {
        report::stretchTexts(1.0);
        report::logDrawnTexts(nullptr);
    }
    tests::TemporaryDirectory temporary{"report_layout_test", tests::TemporaryDirectory::Enter::NO};
    const fs::path dir = temporary.path();
};

TEST_F(ReportLayout, NoWordOverlapsAnotherOrLeavesThePageInAnyLanguageOrLength) {
    struct Language {
        const char* name;
        const char* option;
        double stretch;
    };
    const Language languages[] = {{"Russian", "--lang=ru", 1.0},
                                  {"English", "--lang=en", 1.0},
                                  {"Russian, texts 1.5 times as long", "--lang=ru", 1.5},
                                  {"English, texts 1.5 times as long", "--lang=en", 1.5}};
    std::size_t checked = 0, faults = 0;
    for (int chains : {1, 2, 40}) {
        const std::string name = "session" + std::to_string(chains);
        std::ofstream(dir / (name + ".dat"), std::ios::binary) << sessionText(chains);
        for (const Language& language : languages) {
            SCOPED_TRACE(testing::Message() << chains << " chains, " << language.name);
            std::vector<std::string> drawn;
            report::stretchTexts(language.stretch);
            report::logDrawnTexts(&drawn);
            const std::string input = (dir / (name + ".dat")).string(), out = (dir / "out").string();
            const char* argv[] = {"resonance-report", input.c_str(), "-o", out.c_str(), language.option};
            std::FILE* sink = std::tmpfile();
            ASSERT_EQ(report::runReport(5, argv, sink, sink), 0);
            std::fclose(sink);
            report::logDrawnTexts(nullptr);
            const std::set<std::string> tokens = tokensOf(drawn);
            for (const char* file : {".pdf", "-amplitude.svg", "-phase.svg"}) {
                SCOPED_TRACE(file);
                const fs::path path = dir / "out" / (name + file);
                const Words words = std::string(file) == ".pdf" ? pdfWords(path) : svgWords(path);
                ASSERT_GT(words.boxes.size(), 20u);
                checked += words.boxes.size();
                const std::vector<std::string> found = layoutFaults(words);
                faults += found.size();
                for (std::size_t i = 0; i < found.size() && i < 5; ++i) ADD_FAILURE() << found[i];
                // To look at them: RESONANCE_LAYOUT_KEEP=FOLDER keeps a copy of every output.
                if (const char* keep = std::getenv("RESONANCE_LAYOUT_KEEP"); keep != nullptr) {
                    std::string tag = std::string(language.option + 7) + (language.stretch > 1.0 ? "-long" : "");
                    fs::create_directories(keep);
                    fs::copy_file(path, fs::path(keep) / (name + "-" + tag + file),
                                  fs::copy_options::overwrite_existing);
                }
                if (std::string(file) != ".pdf") continue;
                // A word that is no word of any text drawn is two texts run together.
                for (const Box& b : words.boxes)
                    if (tokens.count(b.word) == 0) {
                        ++faults;
                        ADD_FAILURE() << "run together: " << describe(b);
                    }
            }
        }
    }
    std::printf("layout: %zu word boxes checked, %zu faults found\n", checked, faults);
    RecordProperty("word_boxes_checked", std::to_string(checked));
    RecordProperty("layout_faults", std::to_string(faults));
}

// The check itself finds what it is there for: words over each other, and off the page.
TEST(ReportLayoutCheck, FindsOverlapsAndWordsOffThePage) {
    const Words words{100.0,
                      100.0,
                      {{10, 10, 40, 20, "a", 1},
                       {39, 12, 60, 22, "b", 1},
                       {10, 30, 40, 40, "c", 2},
                       {39.8, 30, 60, 40, "d", 2},
                       {90, 90, 101, 95, "e", 1}}};
    const std::vector<std::string> faults = layoutFaults(words);
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_NE(faults[0].find("\"a\""), std::string::npos);
    EXPECT_NE(faults[1].find("outside: \"e\""), std::string::npos);
}

}  // namespace
