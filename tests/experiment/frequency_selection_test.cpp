// The generator frequency screen: limits, tones, marker, display, and the unit following the steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "experiment_fixture.h"
#include "link/apparatus_commands.h"
#include "platform/graphics.h"
#include "ui/screen.h"

namespace {

using experiment::generatorFrequency;
using experiment::selectFrequency;

class FrequencySelection : public exptest::ExperimentTest {
protected:
    // Runs the screen with n presses of the key, then the final key; returns what it returned.
    static int16_t runWith(uint16_t key, int n, uint16_t last) {
        for (int i = 0; i < n; ++i) headless::pushKey(key);
        headless::pushKey(last);
        return selectFrequency();
    }
};

TEST_F(FrequencySelection, LeftReachesTheMinimumAndTheNextStepIsRefusedWithItsTone) {
    EXPECT_EQ(runWith(bios::KEY_LEFT, 76, bios::KEY_ENTER), static_cast<int16_t>(bios::KEY_ENTER));
    EXPECT_EQ(generatorFrequency, 50);

    // One 20 ms tone per press, following the frequency down to 100 Hz; the refused 76th still sounds.
    const auto& log = headless::toneLog();
    ASSERT_EQ(log.size(), 2u * 76);
    for (int i = 0; i < 76; ++i) {
        const int f = 200 - 2 * (i < 75 ? i + 1 : 75);
        EXPECT_EQ(log[2 * i].hertz, static_cast<unsigned>(100 + (f - 50) * 5 / 2)) << i;
        EXPECT_EQ(log[2 * i + 1].hertz, 0u);
        EXPECT_GE(log[2 * i + 1].atUs - log[2 * i].atUs, 20'000u);
    }
    EXPECT_EQ(log[2 * 74].hertz, 100u);
    EXPECT_EQ(log[2 * 75].hertz, 100u);
    EXPECT_EQ(headless::findText("50 гц").size(), 1u);  // drawn once: the refused step redraws nothing
}

TEST_F(FrequencySelection, RightReachesTheMaximumAndTheNextStepIsRefusedWithItsTone) {
    EXPECT_EQ(runWith(bios::KEY_RIGHT, 126, bios::KEY_ENTER), static_cast<int16_t>(bios::KEY_ENTER));
    EXPECT_EQ(generatorFrequency, 450);
    const std::vector<unsigned> tones = tonesOn();
    ASSERT_EQ(tones.size(), 126u);
    EXPECT_EQ(tones[0], 480u);  // 202 Hz
    EXPECT_EQ(tones[124], 1100u);
    EXPECT_EQ(tones[125], 1100u);
    EXPECT_EQ(headless::findText("450 гц").size(), 1u);
}

TEST_F(FrequencySelection, EscKeepsTheFrequencyAndTheNextRunStartsThere) {
    EXPECT_EQ(runWith(bios::KEY_RIGHT, 5, bios::KEY_ESC), static_cast<int16_t>(bios::KEY_ESC));
    EXPECT_EQ(generatorFrequency, 200);
    EXPECT_EQ(headless::findText("210 гц").size(), 1u);

    headless::clearLogs();
    EXPECT_EQ(runWith(bios::KEY_SPACE, 1, bios::KEY_ENTER), static_cast<int16_t>(bios::KEY_ENTER));
    EXPECT_EQ(generatorFrequency, 200);  // ENTER without a step confirms the value shown
    EXPECT_EQ(headless::findText("200 гц").size(), 1u);
    EXPECT_TRUE(headless::toneLog().empty());  // other keys are ignored
}

TEST_F(FrequencySelection, ScreenLayoutTicksAndHint) {
    headless::pushKey(bios::KEY_ENTER);
    selectFrequency();
    const ui::ScreenMetrics& s = ui::screen;
    const experiment::FrequencyScreen& r = experiment::frequencyScreen;
    EXPECT_EQ(r.scaleFrame.x, s.width / 4);
    EXPECT_EQ(r.scaleBar.x, s.width / 4 + 2 * s.charWidth);
    EXPECT_EQ(r.scaleBar.width, s.width / 2 - 4 * s.charWidth);
    EXPECT_EQ(r.display.y, s.height * 2 / 3);

    const auto heading = headless::findText("Выбоp частоты генеpатоpа");
    ASSERT_EQ(heading.size(), 2u);
    EXPECT_EQ(heading[0].y, s.charHeight * 2);
    EXPECT_EQ(heading[0].size, 3);

    const std::vector<std::string> labels = {"50", "150", "250", "350", "450"};
    for (std::size_t j = 0; j < labels.size(); ++j) {
        const auto found = headless::findText(labels[j]);
        ASSERT_EQ(found.size(), 1u) << labels[j];
        const int x = r.scaleBar.x + r.scaleBar.width * static_cast<int>(j) / 4;
        EXPECT_EQ(found[0].x, x) << labels[j];
        EXPECT_EQ(found[0].y, r.scaleFrame.y + r.scaleFrame.height - s.charHeight);
        // The tick crosses the bar and reaches 2 pixels below it.
        EXPECT_EQ(headless::pixel(x, r.scaleBar.y + r.scaleBar.height + 2), bgi::LIGHTGRAY) << labels[j];
    }
    EXPECT_EQ(std::string(cp866::toUtf8(ui::hintLine.caption)),
              "<LEFT> - уменьшить, <RIGHT> - увеличить, <ENTER> - экспеpимент, <ESC> - отказ");
    EXPECT_EQ(
        headless::findText("<LEFT> - уменьшить, <RIGHT> - увеличить, <ENTER> - экспеpимент, <ESC> - отказ").size(), 1u);
    EXPECT_EQ(s.textSize, 1);  // the display's size 2 is put back
}

TEST_F(FrequencySelection, MarkerMovesAndLeavesTheScaleAsItWas) {
    const experiment::FrequencyScreen& r = experiment::frequencyScreen;
    const auto columnAt = [&](int x) {
        std::vector<int> column;
        for (int y = r.scaleBar.y - 2; y <= r.scaleBar.y + r.scaleBar.height + 2; ++y)
            column.push_back(headless::pixel(x, y));
        return column;
    };

    // The scale at 200 Hz with the marker elsewhere.
    generatorFrequency = 250;
    headless::pushKey(bios::KEY_ENTER);
    selectFrequency();
    const int at200 = experiment::scalePosition(200.0f);
    const int at220 = experiment::scalePosition(220.0f);
    ASSERT_NE(at200, at220);
    const std::vector<int> scaleAt200 = columnAt(at200);
    const std::vector<int> scaleAt220 = columnAt(at220);
    EXPECT_EQ(columnAt(experiment::scalePosition(250.0f)), std::vector<int>(scaleAt200.size(), bgi::BROWN));

    // From 200 Hz ten steps right: the old column shows the scale again, the new one the marker.
    generatorFrequency = 200;
    runWith(bios::KEY_RIGHT, 10, bios::KEY_ENTER);
    EXPECT_EQ(generatorFrequency, 220);
    EXPECT_EQ(columnAt(at200), scaleAt200);
    EXPECT_NE(columnAt(at220), scaleAt220);
    EXPECT_EQ(columnAt(at220), std::vector<int>(scaleAt220.size(), bgi::BROWN));
}

TEST_F(FrequencySelection, ApparatusUnitFollowsEveryStepAlsoWhenRefused) {
    exptest::ScriptedPeer peer;
    useApparatus(peer);
    generatorFrequency = 448;
    headless::pushKeys({bios::KEY_RIGHT, bios::KEY_RIGHT, bios::KEY_SPACE, bios::KEY_LEFT, bios::KEY_ESC});
    EXPECT_EQ(selectFrequency(), static_cast<int16_t>(bios::KEY_ESC));
    // 450, 450 again (refused), 448; ESC leaves the unit at 448 and the program's value unchanged.
    const uint16_t w448 = apparatus::frequencyWord(448.0f);
    const std::vector<uint8_t> want = {
        0x46, 0xE0, 0x10, 0x46, 0xE0, 0x10, 0x46, static_cast<uint8_t>(w448 & 0xFF), static_cast<uint8_t>(w448 >> 8)};
    EXPECT_EQ(headless::serialSentBytes(), want);
    EXPECT_EQ(generatorFrequency, 448);
}

}  // namespace
