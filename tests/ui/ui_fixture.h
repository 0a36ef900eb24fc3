// A VGA screen on the headless backend, set up as the program does before its menus run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless/harness.h"
#include "platform/graphics.h"
#include "support/headless_test.h"
#include "ui/key_wait.h"
#include "ui/menu.h"
#include "ui/screen.h"

namespace uitest {

// A failing test leaves a picture of the screen (see the headless fixture).
class UiTest : public tests::HeadlessTest {
protected:
    void SetUp() override {
        tests::HeadlessTest::SetUp();
        startScreen(options());
    }

    // Restarts the backend, e.g. with a far-heap limit, resets the layers and sets the screen up
    // again.
    void startScreen(const headless::Options& options) {
        tests::startClean(options);
        tests::startGraphics(bgi::VGA, bgi::VGAHI);
        ui::setUpScreen(bgi::VGA, bgi::VGAHI);
        // Start-up measures the cell in SMALL_FONT; menus and panels then draw in DEFAULT_FONT size 1.
        useTextStyle(bgi::DEFAULT_FONT, 1);
        headless::clearLogs();
    }

    static void useTextStyle(int16_t font, int16_t size) {
        ui::screen.textFont = font;
        ui::screen.textSize = size;
        bgi::settextstyle(font, bgi::HORIZ_DIR, size);
    }

    // Texts drawn since the logs were last cleared, in CP866.
    static std::vector<std::string> textsDrawn() {
        std::vector<std::string> texts;
        for (const auto& entry : headless::textLog()) texts.push_back(entry.text);
        return texts;
    }

    // Paints every pixel of a rectangle with a colour that depends on its position.
    static void paintPattern(int left, int top, int right, int bottom) {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) bgi::putpixel(x, y, patternColour(x, y));
    }
    static int patternColour(int x, int y) { return 1 + (x * 7 + y * 3) % 15; }
};

}  // namespace uitest
