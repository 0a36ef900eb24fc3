// The screenshot key during the title melody: a picture each time, and the melody, the screen and
// the key that ends it exactly as without.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "backends/headless/harness.h"
#include "platform/core.h"
#include "shell/opening_screens.h"
#include "shell_fixture.h"
#include "support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

class TitleScreenshot : public shell_test::ShellTest {
protected:
    std::optional<tests::TemporaryDirectory> temporary;
    fs::path dir;

    void SetUp() override { dir = temporary.emplace("title_screenshot").path(); }
    void TearDown() override { temporary.reset(); }

    struct Run {
        int result = -1;
        std::vector<std::pair<uint64_t, unsigned>> tones;  // time, hertz
        std::vector<uint8_t> screen;
        uint64_t endUs = 0;
    };

    // The title screen ended by ESC at 3 s, with screenshots at the given times.
    Run title(std::initializer_list<double> screenshotsS) {
        startScreen();
        for (double s : screenshotsS) headless::pushScreenshotKeyAt(static_cast<uint64_t>(s * 1e6));
        shell_test::keyAt(3.0, bios::KEY_ESC);
        Run run;
        run.result = shell::showTitle();
        for (const headless::ToneEntry& t : headless::toneLog()) run.tones.emplace_back(t.atUs, t.hertz);
        run.screen = platform::framebuffer().pixels;
        run.endUs = headless::nowUs();
        return run;
    }
};

TEST_F(TitleScreenshot, LeavesTheMelodyTheScreenAndTheEndingKeyAsTheyWere) {
    const Run plain = title({});
    ASSERT_EQ(plain.result, 0);
    ASSERT_GT(plain.tones.size(), 10u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);

    // During a note, in a pause between notes, and twice at one moment.
    const Run shot = title({0.05, 0.9, 1.7, 1.7});
    EXPECT_EQ(shot.result, plain.result);
    EXPECT_EQ(shot.tones, plain.tones);
    EXPECT_EQ(shot.endUs, plain.endUs);
    EXPECT_EQ(shot.screen, plain.screen);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 4);
}

}  // namespace
