// Plot frames: order and placement of the panels, labels and titles, and the label formats.
#include "plot/plot_frame.h"

#include <gtest/gtest.h>

#include "plot/scaling.h"
#include "plot_fixture.h"

namespace {

// The tests draw one sample frame and read the result back from the text log, for labels and
// titles, and from single pixels, for grid lines. The positions come from the same panels that the
// frame was given, so they follow the layout.
class PlotFrameTest : public plot_test::PlotScreen {
protected:
    plot::PlotFrame signalFrame() const {
        plot::PlotFrame f;
        f.outer = outerPanel();
        f.area = areaPanel();
        f.xMin = 0.0f;
        // The limits are deliberately off the grid, so the outermost labels lie inside the area:
        // 20 is the last multiple of 5 below 21.12495, and -1.0 and 1.0 lie just within the y
        // limits.
        f.xMax = 21.12495f;
        f.xFirst = 5.0f;
        f.xStep = 5.0f;
        f.xTitle = "time";
        f.yMin = -1.02f;
        f.yMax = 1.03f;
        f.yFirst = -1.0f;
        f.yStep = 0.5f;
        f.yTitle = "volts";
        f.gridColour = bgi::WHITE;
        f.title = "plot";
        return f;
    }
};

TEST_F(PlotFrameTest, DrawsLabelsThenTitlesInPlace) {
    const plot::PlotFrame f = signalFrame();
    plot::drawPlotFrame(f);
    // The formats follow the steps: a step of 5 needs no decimals, a step of 0.5 needs one.
    EXPECT_STREQ(plot::xLabelFormat, "%.0f");
    EXPECT_STREQ(plot::yLabelFormat, "%.1f");

    // The log keeps the order of drawing: x labels, x title, y labels, y title, frame title. The 0
    // is expected although xFirst is 5.
    const std::vector<std::string> expected = {"0",    "5",   "10",  "15",  "20",    "time", "-1.0",
                                               "-0.5", "0.0", "0.5", "1.0", "volts", "plot"};
    std::vector<std::string> texts = textsDrawn();
    // Panel captions are empty texts; only what carries letters or digits matters here.
    std::erase(texts, std::string());
    EXPECT_EQ(texts, expected);

    // The x title and the frame title are centred half a character inside the bottom and top edges
    // of the outer frame.
    const int ch = ui::screen.charHeight;
    const auto xTitle = headless::findText("time");
    ASSERT_EQ(xTitle.size(), 1u);
    EXPECT_EQ(xTitle[0].x, f.outer.x + f.outer.width / 2);
    EXPECT_EQ(xTitle[0].y, f.outer.y + f.outer.height - ch / 2);
    const auto yTitle = headless::findText("volts");
    ASSERT_EQ(yTitle.size(), 1u);
    EXPECT_EQ(yTitle[0].x, f.outer.x + ui::screen.charWidth);
    EXPECT_EQ(yTitle[0].y, f.outer.y + f.area.height / 2);
    EXPECT_EQ(yTitle[0].direction, bgi::VERT_DIR);
    EXPECT_EQ(yTitle[0].font, bgi::DEFAULT_FONT);
    const auto title = headless::findText("plot");
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].x, f.outer.x + f.outer.width / 2);
    EXPECT_EQ(title[0].y, f.outer.y + ch / 2);
    EXPECT_EQ(title[0].direction, bgi::HORIZ_DIR);
    EXPECT_EQ(title[0].horizontal, bgi::CENTER_TEXT);

    const auto yLabel = headless::findText("0.5");
    ASSERT_EQ(yLabel.size(), 1u);
    EXPECT_EQ(yLabel[0].x, f.area.x - 2);
    EXPECT_EQ(yLabel[0].horizontal, bgi::RIGHT_TEXT);
    EXPECT_EQ(yLabel[0].colour, f.area.textColour);
}

TEST_F(PlotFrameTest, GridLinesStickOutOfTheArea) {
    plot::PlotFrame f = signalFrame();
    plot::drawPlotFrame(f);
    const ui::Panel& a = f.area;
    // Repeats the mapping with its truncation: 567 * 10 / 21.12495 is 268.4, so the line for 10
    // lies 268 columns from the left edge of the area.
    const int px = a.x + int(a.width * (10.0 / 21.12495f));
    EXPECT_EQ(headless::pixel(px, a.y + a.height / 3), bgi::WHITE);
    EXPECT_EQ(headless::pixel(px, a.y + a.height + 2), bgi::WHITE);
    // Rows count down from the top, so the offset is taken from the bottom edge. The zero line is
    // 1.02 / 2.05 of the height above it.
    const int py = a.y + a.height - int(a.height * ((0.0 + 1.02f) / (1.03f + 1.02f)));
    EXPECT_EQ(headless::pixel(a.x - 2, py), bgi::WHITE);
    EXPECT_EQ(headless::pixel(a.x + a.width / 3, py), bgi::WHITE);
}

TEST_F(PlotFrameTest, LabelsUseTheScreenStyleAndTheFrameEndsInTheDefaultFont) {
    // Changed after SetUp, which sets the default font again for the next test.
    ui::screen.textFont = bgi::SMALL_FONT;
    ui::screen.textSize = 4;
    plot::drawPlotFrame(signalFrame());
    const auto label = headless::findText("15");
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].font, bgi::SMALL_FONT);
    EXPECT_EQ(label[0].size, 4);
    // The log stores the style in force at the call, so a probe text reveals what drawPlotFrame
    // left behind for later drawing.
    bgi::outtextxy(0, 0, "after");
    const headless::TextEntry after = headless::textLog().back();
    EXPECT_EQ(after.font, bgi::DEFAULT_FONT);
    EXPECT_EQ(after.size, 1);
    EXPECT_EQ(after.direction, bgi::HORIZ_DIR);
    EXPECT_EQ(after.horizontal, bgi::CENTER_TEXT);
}

}  // namespace
