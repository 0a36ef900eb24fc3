// Screens without an animation: a key is answered at once, the virtual clock does not move
// between the key and the program's next look at the keyboard.
#include <cstdio>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "analysis_fixture.h"
#include "support/temporary_directory.h"

namespace {

using bios::KEY_ENTER;
using bios::KEY_ESC;
using bios::KEY_F10;
using bios::KEY_LEFT;
using bios::KEY_RIGHT;
using bios::KEY_TAB;

class ScreenWaitsTest : public analysis_test::AnalysisTest {
protected:
    // Keys handed to the program one at a time as it asks for them; the virtual time of each ask.
    mutable std::deque<uint16_t> keys;
    mutable std::vector<uint64_t> askedUs;

    headless::Options options() const override {
        headless::Options o;
        o.keySource = [this] {
            askedUs.push_back(headless::nowUs());
            if (keys.empty()) return;
            headless::pushKey(keys.front());
            keys.pop_front();
        };
        return o;
    }

    // Virtual time the program took for the key at the index (0: the first key handed over).
    uint64_t tookUs(std::size_t key) const { return askedUs.at(key + 1) - askedUs.at(key); }

    void report(const char* what, std::size_t key) const {
        std::printf("%s: %.3f s\n", what, tookUs(key) / 1e6);
        RecordProperty(what, std::to_string(tookUs(key)));
    }
};

TEST_F(ScreenWaitsTest, PagingTheTableSwitchingGraphsAndTheFileDialogWaitForNothing) {
    tests::TemporaryDirectory folder("screen_waits");
    for (int i = 1; i <= 40; ++i) std::ofstream("run" + std::to_string(i) + ".dat") << "";
    recordNumbered(300);
    // The table opens first: RIGHT pages, F10 opens the file dialog, ESC leaves it; TAB goes to the
    // graphs, TAB and "1" ENTER show chain 1, RIGHT and LEFT switch the characteristic.
    keys = {KEY_RIGHT, KEY_RIGHT, KEY_LEFT,  KEY_F10,   KEY_ESC,  KEY_TAB,
            KEY_TAB,   0x0231,    KEY_ENTER, KEY_RIGHT, KEY_LEFT, KEY_ESC};
    tests::runUntilScriptEnds([] { analysis::runAnalysis(); });
    ASSERT_GE(askedUs.size(), 12u);
    report("table_page_us", 0);
    report("file_dialog_us", 3);
    report("graph_switch_300_us", 9);
    report("graph_switch_back_300_us", 10);
    for (std::size_t k : {0u, 1u, 2u, 3u, 9u, 10u}) EXPECT_EQ(tookUs(k), 0u) << "key " << k;
}

}  // namespace
