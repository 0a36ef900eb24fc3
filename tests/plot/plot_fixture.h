// A VGA screen on the headless backend with the metrics of DEFAULT_FONT size 1, for plot tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp866.h"
#include "platform/graphics.h"
#include "platform/headless/harness.h"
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
        ui::screen.width = static_cast<int16_t>(bgi::getmaxx());
        ui::screen.height = static_cast<int16_t>(bgi::getmaxy());
        ui::screen.textFont = bgi::DEFAULT_FONT;
        ui::screen.textSize = 1;
        bgi::settextstyle(bgi::DEFAULT_FONT, bgi::HORIZ_DIR, 1);
        ui::screen.charWidth = static_cast<int16_t>(bgi::textwidth("M"));
        ui::screen.charHeight = static_cast<int16_t>(bgi::textheight("M"));
        plot::resetLabelFormats();
        plot::resetLastPoint();
        plot::resetPlotRange();
        headless::clearLogs();
    }

    // The measurement result layout: outer frame and plotting area.
    ui::Panel outerPanel() const {
        const ui::ScreenMetrics& s = ui::screen;
        return {s.charWidth, static_cast<int16_t>(s.width - 2 * s.charWidth), static_cast<int16_t>(s.height / 8),
                static_cast<int16_t>(s.height * 3 / 4), bgi::LIGHTGRAY, bgi::LIGHTGRAY, bgi::BLACK, ""};
    }
    ui::Panel areaPanel() const {
        const ui::ScreenMetrics& s = ui::screen;
        const ui::Panel o = outerPanel();
        return {static_cast<int16_t>(o.x + s.charWidth * 11 / 2), static_cast<int16_t>(o.width - 7 * s.charWidth),
                static_cast<int16_t>(o.y + s.charHeight), static_cast<int16_t>(o.height - 4 * s.charHeight),
                bgi::WHITE, bgi::DARKGRAY, bgi::BLACK, ""};
    }

    // Texts drawn since the logs were last cleared, as UTF-8.
    static std::vector<std::string> textsDrawn() {
        std::vector<std::string> texts;
        for (const headless::TextEntry& e : headless::textLog()) texts.push_back(cp866::toUtf8(e.text));
        return texts;
    }
};

}  // namespace plot_test
