// The analysis on a VGA screen of the headless backend, with a results table the test fills.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysis_screen.h"
#include "backends/headless/harness.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "results/results_table.h"
#include "results/results_builder.h"
#include "ui/ui_fixture.h"

namespace analysis_test {

struct Row {
    int16_t chain;
    float frequency;
    float amplitudeRatio;
    float phaseDifference;
};

class AnalysisTest : public uitest::UiTest {
protected:
    void SetUp() override { startAfresh(); }

    // A fresh screen, an empty table and every global of analysis and below at its start value;
    // a table of cases calls it before each case.
    void startAfresh() { UiTest::SetUp(); }

    // Records as the recording step leaves them: lastChainNumber is the highest chain.
    static void record(const std::vector<Row>& rows) {
        for (const Row& r : rows) {
            ASSERT_TRUE(results::appendResult(r.chain, r.frequency, r.amplitudeRatio, r.phaseDifference));
            tests::openChainsUpTo(r.chain);
        }
    }
    // n records of chain 1 at 100, 101, ... Hz.
    static void recordNumbered(int n) {
        for (int i = 0; i < n; ++i) record({{1, 100.0f + static_cast<float>(i), 0.5f, -10.0f}});
    }

    // Keys for a number field: the digits typed over the default, then ENTER.
    static void typeNumber(const std::string& text) {
        headless::typeText(text);
        headless::pushKey(bios::KEY_ENTER);
    }

    // Times the UTF-8 text was drawn since the logs were last cleared.
    static std::size_t timesDrawn(const std::string& utf8) { return headless::findText(utf8).size(); }
    static bool drawnAt(const std::string& utf8, int x, int y) {
        for (const auto& e : headless::findText(utf8))
            if (e.x == x && e.y == y) return true;
        return false;
    }
};

}  // namespace analysis_test
