// A VGA screen on the headless backend with the metrics of DEFAULT_FONT size 1, for plot tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plot_screen.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "backends/headless/harness.h"
#include "plot/curve.h"
#include "plot/plot_frame.h"
#include "plot/plot_range.h"
#include "support/headless_test.h"
#include "ui/screen.h"

namespace plot_test {

class PlotScreen : public tests::HeadlessTest {
protected:
    void SetUp() override {
        tests::HeadlessTest::SetUp();
        tests::startGraphics();
        setUpPlotScreen();
        headless::clearLogs();
    }

    // The measurement result layout: outer frame and plotting area.
    ui::Panel outerPanel() const { return plot_test::outerPanel(); }
    ui::Panel areaPanel() const { return plot_test::areaPanel(outerPanel()); }

    // Texts drawn since the logs were last cleared, as UTF-8.
    static std::vector<std::string> textsDrawn() {
        std::vector<std::string> texts;
        for (const headless::TextEntry& e : headless::textLog()) texts.push_back(cp866::toUtf8(e.text));
        return texts;
    }
};

}  // namespace plot_test
