// The golden session: one recorded key script (session.keys) through the whole lab in
// Simulation, from the opening screens to the analysis, against the results file it saves and
// the pictures of the screens it names, as they were when the record was last made
// (session.dat, screens.txt beside it). RESONANCE_GOLDEN_REFRESH=1 makes the record anew.
#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/bios.h"
#include "backends/headless/harness.h"
#include "shell/program.h"
#include "support/file_contents.h"
#include "support/headless_test.h"
#include "shell/program_state.h"
#include "support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

const fs::path RECORD_DIR = GOLDEN_DIR;
const fs::path SCRIPT = RECORD_DIR / "session.keys";
const fs::path EXPECTED_FILE = RECORD_DIR / "session.dat";
const fs::path EXPECTED_SCREENS = RECORD_DIR / "screens.txt";
// The name the script saves the results under with F10.
constexpr const char* SAVED_FILE = "session.dat";
constexpr const char* REFRESH_VARIABLE = "RESONANCE_GOLDEN_REFRESH";

// One line of the script: keys, a key at a moment of virtual time, typed text, or a screen
// to keep as it is when the program next waits for a key.
struct Step {
    enum class Kind : uint8_t { KEY, TIMED_KEY, TEXT, SCREEN };
    Kind kind = Kind::KEY;
    uint16_t code = 0;
    uint64_t atUs = 0;
    std::string text;  // typed text, or the screen's name
};

const std::map<std::string_view, uint16_t> KEY_NAMES = {
    {"ESC", bios::KEY_ESC},
    {"ENTER", bios::KEY_ENTER},
    {"TAB", bios::KEY_TAB},
    {"BACKSPACE", bios::KEY_BACKSPACE},
    {"SPACE", bios::KEY_SPACE},
    {"UP", bios::KEY_UP},
    {"DOWN", bios::KEY_DOWN},
    {"LEFT", bios::KEY_LEFT},
    {"RIGHT", bios::KEY_RIGHT},
    {"HOME", bios::KEY_HOME},
    {"END", bios::KEY_END},
    {"INS", bios::KEY_INS},
    {"DEL", bios::KEY_DEL},
    {"F1", bios::KEY_F1},
    {"F2", bios::KEY_F2},
    {"F10", bios::KEY_F10},
    {"CTRL_LEFT", bios::KEY_CTRL_LEFT},
    {"CTRL_RIGHT", bios::KEY_CTRL_RIGHT},
};

// Key names, each with an optional repeat count (RIGHT*15); an error for a name not in the table.
void parseKeys(std::istringstream& words, std::vector<Step>& steps, std::string& error) {
    for (std::string word; words >> word;) {
        int repeat = 1;
        if (const std::size_t star = word.find('*'); star != std::string::npos) {
            repeat = std::atoi(word.c_str() + star + 1);
            word.resize(star);
        }
        const auto key = KEY_NAMES.find(word);
        if (key == KEY_NAMES.end() || repeat < 1) {
            error = "unknown key " + word;
            return;
        }
        for (int i = 0; i < repeat; ++i) steps.push_back({Step::Kind::KEY, key->second, 0, {}});
    }
}

// The script's steps; a line that cannot be read fails the test with its number.
std::vector<Step> readScript(const fs::path& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot read " << path;
    std::vector<Step> steps;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        std::string error;
        if (first == "type" || first == "screen") {
            std::string rest;
            words >> rest;
            if (rest.empty()) error = first + " without its text";
            steps.push_back({first == "type" ? Step::Kind::TEXT : Step::Kind::SCREEN, 0, 0, rest});
        } else if (first == "at") {
            double seconds = -1.0;
            std::string name;
            words >> seconds >> name;
            const auto key = KEY_NAMES.find(name);
            if (seconds < 0.0 || key == KEY_NAMES.end())
                error = "at wants a time in seconds and a key";
            else
                steps.push_back({Step::Kind::TIMED_KEY, key->second, static_cast<uint64_t>(seconds * 1e6), {}});
        } else {
            std::istringstream all(line);
            parseKeys(all, steps, error);
        }
        EXPECT_TRUE(error.empty()) << path.filename().string() << ":" << number << ": " << error;
    }
    return steps;
}

// FNV-1a over the picture's size and its pixels' colours: the same for the same screen, whatever
// the PNG encoder made of it.
std::string pictureHash(const fs::path& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png.c_str())) return "unreadable";
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return "unreadable";
    }
    uint64_t h = 0xcbf29ce484222325ULL;
    const auto mix = [&h](uint8_t byte) {
        h ^= byte;
        h *= 0x100000001b3ULL;
    };
    for (const uint32_t size : {image.width, image.height})
        for (int shift = 0; shift < 32; shift += 8) mix(static_cast<uint8_t>(size >> shift));
    for (const png_byte byte : pixels) mix(byte);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

struct Screen {
    std::string name;
    std::string hash;
};

// Gives the program the script up to each screen, and keeps that screen: the screenshot key
// ends each part, so the picture is taken when the program waits for its next key, and the key
// source is asked again only then.
class Player {
public:
    explicit Player(std::vector<Step> steps) : steps_(std::move(steps)) {}

    void next() {
        keepScreen();
        for (; at_ < steps_.size(); ++at_) {
            const Step& s = steps_[at_];
            if (s.kind == Step::Kind::KEY) headless::pushKey(s.code);
            if (s.kind == Step::Kind::TIMED_KEY) headless::pushKeyAt(s.atUs, s.code);
            if (s.kind == Step::Kind::TEXT) headless::typeText(s.text);
            if (s.kind == Step::Kind::SCREEN) {
                pending_ = s.text;
                headless::pushScreenshotKey();
                ++at_;
                return;
            }
        }
    }

    // The picture of the screen last asked for, under the screen's name.
    void keepScreen() {
        if (pending_.empty()) return;
        // The screenshot key writes resonance-<date>-<time>.png; the one there is the last taken.
        const fs::path named = pending_ + ".png";
        std::string hash = "no-picture";
        std::error_code error;
        for (const fs::directory_entry& e : fs::directory_iterator(".", error)) {
            const std::string file = e.path().filename().string();
            if (file.rfind("resonance-", 0) != 0 || e.path().extension() != ".png") continue;
            fs::rename(e.path(), named, error);
            hash = pictureHash(named);
            break;
        }
        screens.push_back({pending_, hash});
        pending_.clear();
    }

    bool allGiven() const { return at_ == steps_.size() && pending_.empty(); }

    std::vector<Screen> screens;

private:
    std::vector<Step> steps_;
    std::size_t at_ = 0;
    std::string pending_;
};

std::vector<Screen> readScreens(const fs::path& path) {
    std::vector<Screen> screens;
    std::ifstream in(path);
    for (Screen s; in >> s.name >> s.hash;) screens.push_back(s);
    return screens;
}

std::string screenDifferences(const std::vector<Screen>& expected, const std::vector<Screen>& actual) {
    std::ostringstream out;
    for (std::size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        const Screen none{"(none)", "-"};
        const Screen& x = i < expected.size() ? expected[i] : none;
        const Screen& y = i < actual.size() ? actual[i] : none;
        if (x.name != y.name || x.hash != y.hash)
            out << "  screen " << i + 1 << ": recorded " << x.name << " " << x.hash << ", now " << y.name << " "
                << y.hash << "\n";
    }
    return out.str();
}

void writeRecord(const std::string& results, const std::vector<Screen>& screens) {
    std::ofstream(EXPECTED_FILE, std::ios::binary) << results;
    std::ofstream out(EXPECTED_SCREENS);
    for (const Screen& s : screens) out << s.name << " " << s.hash << "\n";
}

// Copies the session's pictures where failure pictures go; returns that folder.
fs::path leavePictures(const fs::path& outputRoot, const std::vector<Screen>& screens) {
    const fs::path folder = outputRoot / "test-output" / "golden";
    std::error_code error;
    fs::create_directories(folder, error);
    for (const Screen& s : screens)
        fs::copy_file(s.name + ".png", folder / (s.name + ".png"), fs::copy_options::overwrite_existing, error);
    return folder;
}

class GoldenSession : public ::testing::Test {
protected:
    // The backend asks the test's player for keys only while the test runs.
    void TearDown() override { headless::install(); }
};

TEST_F(GoldenSession, TheRecordedLabSessionSavesTheRecordedFileAndDrawsTheRecordedScreens) {
    const fs::path outputRoot = fs::current_path();
    Player player(readScript(SCRIPT));
    if (HasFailure()) return;
    tests::TemporaryDirectory work("golden_session");

    headless::Options options;
    options.keySource = [&player] { player.next(); };
    headless::install(options);
    tests::resetProgramState();
    player.next();
    EXPECT_TRUE(tests::runUntilScriptEnds([] { shell::runProgram(); })) << "the program ended before the script";
    player.keepScreen();
    EXPECT_TRUE(player.allGiven()) << "the program stopped asking for keys before the script's end";

    const std::string saved = tests::contentOf(SAVED_FILE);
    const char* refresh = std::getenv(REFRESH_VARIABLE);
    // A session that went wrong is no record.
    if (refresh != nullptr && std::string_view(refresh) == "1" && !HasFailure()) {
        writeRecord(saved, player.screens);
        std::printf("The record was made anew in %s; the pictures are in %s\n", RECORD_DIR.c_str(),
                    leavePictures(outputRoot, player.screens).c_str());
        return;
    }

    const std::string expected = tests::contentOf(EXPECTED_FILE);
    EXPECT_FALSE(saved.empty()) << "the session saved no " << SAVED_FILE;
    EXPECT_EQ(saved, expected) << "the saved results differ from " << EXPECTED_FILE.string();
    const std::vector<Screen> recorded = readScreens(EXPECTED_SCREENS);
    const std::string screens = screenDifferences(recorded, player.screens);
    EXPECT_TRUE(screens.empty()) << "screens differ from " << EXPECTED_SCREENS.string() << ":\n" << screens;
    if (HasFailure())
        std::printf("The session's screens are in %s; %s=1 makes the record anew\n",
                    leavePictures(outputRoot, player.screens).c_str(), REFRESH_VARIABLE);
}

}  // namespace
