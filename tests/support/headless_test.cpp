// The headless fixture, the failure pictures and the scenario runner.
#include "support/headless_test.h"

#include <filesystem>

namespace tests {

void startClean(const headless::Options& options) {
    headless::install(options);
    resetLayers();
}

void HeadlessTest::SetUp() { startClean(options()); }

void HeadlessTest::TearDown() { saveScreenIfFailed(); }

void saveScreenIfFailed() {
    if (!::testing::Test::HasFailure()) return;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterized tests carry slashes in their names, and saveScreen creates no folder below
    // test-output, so "Modes/MenuTest.Draws/0" becomes "Modes_MenuTest.Draws_0".
    for (char& c : name)
        if (c == '/') c = '_';
    const std::string path = saveScreen(name);
    if (!path.empty()) std::printf("Screen of the failed test: %s\n", path.c_str());
}

void startGraphics(int driver, int mode) {
    bgi::registerbgifont(bgi::small_font);
    bgi::registerbgidriver(driver == bgi::CGA ? bgi::CGA_driver : bgi::EGAVGA_driver);
    // initgraph takes pointers and may write through them; the copies keep the requested values
    // for the failure message below.
    int d = driver;
    int m = mode;
    bgi::initgraph(&d, &m, "");
    // A failed expectation does not stop the test: the caller's next lines still run.
    EXPECT_EQ(bgi::graphresult(), bgi::grOk) << "initgraph(" << driver << ", " << mode << ")";
}

bool runUntilScriptEnds(const std::function<void()>& scenario) {
    try {
        scenario();
    } catch (const headless::ScriptEnded&) {
        return true;
    }
    return false;
}

std::string saveScreen(const std::string& name) {
    std::error_code error;
    // With the error code this does not throw, and an existing folder is no error.
    std::filesystem::create_directories("test-output", error);
    const std::string path = (std::filesystem::path("test-output") / (name + ".png")).string();
    return headless::writePng(path) ? path : std::string{};
}

}  // namespace tests
