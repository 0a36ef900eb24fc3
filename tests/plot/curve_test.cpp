// Curves: marker squares clipped or pinned to the area, and the polyline through lastPoint.
#include "plot/curve.h"

#include <gtest/gtest.h>

#include "plot/mapping.h"
#include "plot_fixture.h"

namespace {

// The area spans columns 100 to 300 and rows 50 to 150, since a Panel lists x, width, y, height.
// With x running from 0 to 10, one unit is 20 columns. The expected counts show that a marker of
// size n is 2n - 1 pixels wide.
class CurveTest : public plot_test::PlotScreen {
protected:
    const ui::Panel area{100, 200, 50, 100, 0, 0, 0, ""};
    static constexpr int COLOUR = bgi::YELLOW;

    // Coloured pixels of a rectangle, counted.
    static int coloured(int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) n += headless::pixel(x, y) == COLOUR;
        return n;
    }
};

// Size 2 gives a 3x3 square around (100, 150). Column 99 and row 151 fall outside the area, which
// leaves 2 x 2 pixels.
TEST_F(CurveTest, MarkerAtTheLowerLeftCornerIsClippedToTheArea) {
    int16_t mode = plot::POLYLINE_OFF;
    plot::plotPoint(area, 0.0f, 10.0f, 0.0f, -1.0f, 1.0f, -1.0f, COLOUR, 2, mode);
    const int bottom = area.y + area.height;
    for (int x : {100, 101})
        for (int y : {bottom - 1, bottom}) EXPECT_EQ(headless::pixel(x, y), COLOUR) << x << "," << y;
    EXPECT_EQ(coloured(90, bottom - 10, 110, bottom + 10), 4);
}

// The marker is flattened onto row 50: seven dots around column 200 and no further rows below
// them.
TEST_F(CurveTest, PointFarAboveTheAreaLeavesSevenDotsOnTheTopEdge) {
    int16_t mode = plot::POLYLINE_OFF;
    plot::plotPoint(area, 0.0f, 10.0f, 5.0f, 0.0f, 1.0f, 1000.0f, COLOUR, 4, mode);
    const int px = plot::toScreenX(area, 0.0f, 10.0f, 5.0f);
    for (int x = px - 3; x <= px + 3; ++x) EXPECT_EQ(headless::pixel(x, area.y), COLOUR) << x;
    EXPECT_EQ(coloured(area.x - 5, 0, area.x + area.width + 5, area.y + area.height + 5), 7);
}

TEST_F(CurveTest, PointBelowTheAreaIsPinnedToTheBottomEdge) {
    int16_t mode = plot::POLYLINE_OFF;
    plot::plotPoint(area, 0.0f, 10.0f, 5.0f, 0.0f, 1.0f, -50.0f, COLOUR, 2, mode);
    EXPECT_EQ(coloured(area.x, area.y + area.height, area.x + area.width, area.y + area.height), 3);
    EXPECT_EQ(coloured(0, 0, 639, 479), 3);
}

// Values outside the x range are not pinned as y values are: they map to columns 80 and 320, too
// far out for a marker reaching three columns to touch the area.
TEST_F(CurveTest, PointsLeftOrRightOfTheAreaDrawNoMarker) {
    int16_t mode = plot::POLYLINE_OFF;
    plot::plotPoint(area, 0.0f, 10.0f, -1.0f, 0.0f, 1.0f, 0.5f, COLOUR, 4, mode);
    plot::plotPoint(area, 0.0f, 10.0f, 11.0f, 0.0f, 1.0f, 0.5f, COLOUR, 4, mode);
    EXPECT_EQ(coloured(0, 0, 639, 479), 0);
}

// plotPoint changes mode through its reference argument, so the caller must pass the same variable
// for the whole curve. The first point is just a dot at (140, 100); the second draws the line to
// (260, 100), 121 columns with both ends.
TEST_F(CurveTest, StartingAPolylineJoinsFromTheSecondPoint) {
    int16_t mode = plot::POLYLINE_START;
    plot::plotPoint(area, 0.0f, 10.0f, 2.0f, 0.0f, 1.0f, 0.5f, COLOUR, 1, mode);
    EXPECT_EQ(mode, plot::POLYLINE_JOIN);
    EXPECT_EQ(plot::lastPoint.x, 140);
    EXPECT_EQ(plot::lastPoint.y, 100);
    EXPECT_EQ(coloured(0, 0, 639, 479), 1);

    plot::plotPoint(area, 0.0f, 10.0f, 8.0f, 0.0f, 1.0f, 0.5f, COLOUR, 1, mode);
    EXPECT_EQ(mode, plot::POLYLINE_JOIN);
    EXPECT_EQ(plot::lastPoint.x, 260);
    EXPECT_EQ(coloured(140, 100, 260, 100), 121);  // the line and both ends
}

TEST_F(CurveTest, ModeZeroNeverJoinsNorMovesLastPoint) {
    // A position that neither plotted point maps to, so any write to lastPoint would show.
    plot::lastPoint = {7, 9};
    for (int16_t start : {int16_t(0), int16_t(2), int16_t(-5)}) {
        int16_t mode = start;
        plot::plotPoint(area, 0.0f, 10.0f, 2.0f, 0.0f, 1.0f, 0.5f, COLOUR, 1, mode);
        plot::plotPoint(area, 0.0f, 10.0f, 8.0f, 0.0f, 1.0f, 0.5f, COLOUR, 1, mode);
        EXPECT_EQ(mode, start);
    }
    EXPECT_EQ(plot::lastPoint.x, 7);
    EXPECT_EQ(plot::lastPoint.y, 9);
    // The three rounds hit the same two pixels, and a joining line would add more.
    EXPECT_EQ(coloured(0, 0, 639, 479), 2);
}

TEST_F(CurveTest, JoiningLineGoesToTheTruePositionOutsideTheArea) {
    int16_t mode = plot::POLYLINE_START;
    plot::plotPoint(area, 0.0f, 10.0f, 5.0f, 0.0f, 1.0f, 0.5f, COLOUR, 1, mode);
    plot::plotPoint(area, 0.0f, 10.0f, 5.0f, 0.0f, 1.0f, 1.5f, COLOUR, 1, mode);
    // 1.5 on a range of 0 to 1 is 150 rows above the bottom edge at 150, so row 0. lastPoint keeps
    // this unpinned row, and the line crosses row 20, well above the area's top at 50.
    EXPECT_EQ(plot::lastPoint.y, 0);
    EXPECT_EQ(headless::pixel(200, 20), COLOUR);
}

}  // namespace
