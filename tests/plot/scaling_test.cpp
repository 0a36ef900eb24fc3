// Axis scaling: tick steps, first ticks, the label-fit widening, decimals, and the labels drawn.
#include "plot/scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plot/mapping.h"
#include "plot_fixture.h"

namespace {

using Labels = std::vector<std::string>;

// Checks how a plot axis is scaled and drawn on a headless screen. A table row gives a range to
// autoScaleX, whose step goes on to chooseDecimals; the limits, first tick, step and format then
// go to drawXTicks and drawYTicks, and their texts are read back from the log. Further tests take
// the arithmetic apart: step, first tick, count, decimals and the mapping between values and
// pixels. The last ones feed dense grids, NaN and infinite ranges, where drawing must still end.
struct ScaleCase {
    const char* what;
    float min;
    float max;
    int16_t outerWidth;  // 0: the measurement layout
    float expectedMax;
    float expectedStep;
    float expectedFirst;
    int16_t expectedCount;
    Labels xLabels;  // drawn by drawXTicks on the area, in order
    Labels yLabels;  // drawn by drawYTicks
};

class ScalingTest : public plot_test::PlotScreen {};

TEST_F(ScalingTest, AutomaticScalesOfTheProgramsRanges) {
    // clang-format off
    const ScaleCase cases[] = {
        {"time axis 0..21.12495", 0.0f, 21.12495f, 0, 21.12495f, 5.0f, 5.0f, 3,
         {"0", "5", "10", "15", "20"}, {"5", "10", "15", "20"}},
        {"frequencies 49..459", 49.0f, 459.0f, 0, 459.0f, 100.0f, 100.0f, 3,
         {"49", "100", "200", "300", "400"}, {"100", "200", "300", "400"}},
        {"signal -1.02..1.03", -1.02f, 1.03f, 0, 1.03f, 0.5f, -1.0f, 4,
         {"-1.0", "-1.0", "-0.5", "0.0", "0.5", "1.0"}, {"-1.0", "-0.5", "0.0", "0.5", "1.0"}},
        {"flat range 5..5", 5.0f, 5.0f, 0, 6.0f, 0.2f, 5.0f, 5,
         {"5.0", "5.2", "5.4", "5.6", "5.8", "6.0"}, {"5.0", "5.2", "5.4", "5.6", "5.8", "6.0"}},
        {"0..10 on a narrow panel", 0.0f, 10.0f, 200, 10.0f, 5.0f, 2.0f, 1, {"0", "2", "7"}, {"2", "7"}},
    };
    // clang-format on
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Panel outer = outerPanel();
        ui::Panel area = areaPanel();
        // The area is seven characters narrower than the outer panel: with 8-pixel characters, 200
        // leaves 144. Step 2 no longer fits and becomes 5, while the first tick stays at 2, so the
        // grid is 2 and 7.
        if (c.outerWidth != 0) {
            outer.width = c.outerWidth;
            area.width = static_cast<int16_t>(c.outerWidth - 7 * ui::screen.charWidth);
        }
        // The limits are in-out arguments: the flat 5..5 comes back as 5..6. The -99 values reveal
        // an output that was not written.
        float min = c.min, max = c.max, first = -99.0f, step = -99.0f;
        int16_t count = -99;
        plot::autoScaleX(outer, min, max, first, step, count);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.expectedMax);
        EXPECT_EQ(step, c.expectedStep);
        EXPECT_EQ(first, c.expectedFirst);
        EXPECT_EQ(count, c.expectedCount);

        // chooseDecimals rewrites the digit in place, so this must be a writable array: four
        // characters and the closing null.
        char format[5] = "%.0f";
        plot::chooseDecimals(step, format);
        headless::clearLogs();
        plot::drawXTicks(area, min, max, first, step, bgi::WHITE, bgi::BLACK, format);
        EXPECT_EQ(textsDrawn(), c.xLabels);
        headless::clearLogs();
        plot::drawYTicks(area, min, max, first, step, bgi::WHITE, bgi::BLACK, format);
        EXPECT_EQ(textsDrawn(), c.yLabels);
    }
}

TEST_F(ScalingTest, YAxisWidensByItsOwnLabelCheck) {
    // 0..10 gives step 2 and count 4; 4 + 6 lines of "H" need 80 pixels.
    ui::Panel outer = outerPanel();
    // At 80 pixels step 2 just fits; at 79 it is enlarged to 5. The first tick is 2 in both,
    // because widening the step does not choose it anew.
    const struct {
        int16_t height;
        float step;
    } cases[] = {{80, 2.0f}, {79, 5.0f}};
    for (const auto& c : cases) {
        outer.height = c.height;
        float min = 0.0f, max = 10.0f, first = 0.0f, step = 0.0f;
        int16_t count = 0;
        plot::autoScaleY(outer, min, max, first, step, count);
        EXPECT_EQ(step, c.step) << "height " << c.height;
        EXPECT_EQ(first, 2.0f);
    }
}

TEST_F(ScalingTest, NarrowXAxisTicksStayOnTheFirstStepsGrid) {
    ui::Panel area = areaPanel();
    area.width = 144;
    plot::drawXTicks(area, 0.0f, 10.0f, 2.0f, 5.0f, bgi::WHITE, bgi::BLACK, "%.0f");
    const std::vector<headless::TextEntry>& log = headless::textLog();
    ASSERT_EQ(log.size(), 3u);
    // Ticks fall at 0, 2 and 7; the next, 12, is beyond max. 144 * 0.2 = 28.8 and 144 * 0.7 =
    // 100.8 are cut, not rounded, to 28 and 100.
    const int expectedColumns[] = {area.x, area.x + 144 * 2 / 10, area.x + int(144 * 0.7)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(log[i].x, expectedColumns[i]) << i;
        EXPECT_EQ(log[i].y, area.y + area.height + bgi::textheight("H"));
        EXPECT_EQ(log[i].horizontal, bgi::CENTER_TEXT);
        EXPECT_EQ(headless::pixel(expectedColumns[i], area.y + area.height + 2), bgi::WHITE) << i;
    }
}

TEST(NiceStepTest, SplitAndStepOfARange) {
    const plot::Decimal d = plot::splitDecimal(21.12495f);
    EXPECT_FLOAT_EQ(d.mantissa, 2.1125f);
    EXPECT_EQ(d.exponent, 1);
    // The mantissa picks the step: below 1.1 it is 0.2, below 2.2 it is 0.5, below 6 it is 1,
    // otherwise 2, times the power of ten. The last two cases are not normalised: 45e0 counts as
    // 4.5e1, so the step is 10.
    const struct {
        float m;
        int16_t e;
        float step;
        // clang-format off
    } cases[] = {
        {1.0f, 0, 0.2f},  {1.0999f, 2, 20.0f}, {1.1f, 0, 0.5f},  {2.1999f, -1, 0.05f},
        {2.2f, 0, 1.0f},  {5.9999f, 3, 1000.0f}, {6.0f, 0, 2.0f}, {9.9999f, 0, 2.0f},
        {0.05f, 0, 0.01f}, {45.0f, 0, 10.0f},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_FLOAT_EQ(plot::niceStep(c.m, c.e), c.step) << c.m << "e" << c.e;
    EXPECT_EQ(plot::powerOfTen(3), 1000.0f);
    EXPECT_EQ(plot::powerOfTen(-2), 1.0f / 10.0f / 10.0f);
}

TEST(FirstTickTest, FirstTickAndCount) {
    // 5 / 0.2f lies just below 25: the first tick is 5.0, not 5.2.
    EXPECT_EQ(plot::firstTick(0.2f, 5.0f), 5.0f);
    // The arguments are step, then min. A min exactly on the grid is not its own first tick: 0
    // gives 5 and 10 gives 15.
    EXPECT_EQ(plot::firstTick(5.0f, 0.0f), 5.0f);
    EXPECT_EQ(plot::firstTick(5.0f, 10.0f), 15.0f);
    EXPECT_EQ(plot::firstTick(0.5f, -1.02f), -1.0f);
    // Within 1 % of a step above min: moved up one step.
    EXPECT_EQ(plot::firstTick(0.5f, -1.004f), -0.5f);
    // (459 - 100) / 100 = 3.59 counts as 3, but 3.95 counts as 4: a quotient just short of a whole
    // number is taken as reached. An empty span still counts 1.
    EXPECT_EQ(plot::tickCount(100.0f, 100.0f, 459.0f), 3);
    EXPECT_EQ(plot::tickCount(100.0f, 100.0f, 495.0f), 4);
    EXPECT_EQ(plot::tickCount(5.0f, 5.0f, 5.0f), 1);
    EXPECT_EQ(plot::enlargeStep(0.2f), 0.5f);
    EXPECT_EQ(plot::enlargeStep(0.5f), 1.0f);
    EXPECT_EQ(plot::enlargeStep(1.0f), 2.0f);
    EXPECT_EQ(plot::enlargeStep(2.0f), 5.0f);
}

TEST(ChooseDecimalsTest, DigitForTheStep) {
    // Steps of 1 and more get no decimals, even 2.5. Smaller ones get enough for their leading
    // digit, at most 5; zero and negative steps also get 5.
    const struct {
        float step;
        char digit;
    } cases[] = {{0.5f, '1'}, {0.05f, '2'}, {0.2f, '1'},   {2e-7f, '5'}, {1e-6f, '5'},
                 {1.0f, '0'}, {2.5f, '0'},  {100.0f, '0'}, {0.0f, '5'},  {-3.0f, '5'}};
    for (const auto& c : cases) {
        // The starting digit 3 is in none of the expected results, so a format left untouched
        // fails.
        char format[5] = "%.3f";
        plot::chooseDecimals(c.step, format);
        EXPECT_EQ(format[2], c.digit) << "step " << c.step;
        EXPECT_STREQ(format + 3, "f");
    }
}

TEST(MappingTest, EndPointsOfBothDirections) {
    const ui::Panel area{52, 567, 67, 327, 0, 0, 0, ""};
    // Rows grow downwards, so max maps to the top edge 67 and min to 67 + 327. The middle of 567
    // pixels, 283.5, is cut to 283.
    EXPECT_EQ(plot::toScreenY(area, -1.0f, 3.0f, 3.0f), 67);
    EXPECT_EQ(plot::toScreenY(area, -1.0f, 3.0f, -1.0f), 67 + 327);
    EXPECT_EQ(plot::toScreenX(area, -1.0f, 3.0f, 1.0f), 52 + 567 / 2);
    EXPECT_EQ(plot::toScreenX(area, -1.0f, 3.0f, -1.0f), 52);
    EXPECT_EQ(plot::toScreenX(area, -1.0f, 3.0f, 3.0f), 52 + 567);
    EXPECT_EQ(plot::fromScreenX(area, -1.02f, 1.03f, 52), -1.02f);
    EXPECT_EQ(plot::fromScreenY(area, -1.02f, 1.03f, 67 + 327), -1.02f);
    EXPECT_FLOAT_EQ(plot::fromScreenX(area, 0.0f, 567.0f, 52 + 100), 100.0f);
    EXPECT_FLOAT_EQ(plot::fromScreenY(area, 0.0f, 327.0f, 67), 327.0f);
    // No clamping to the Panel.
    EXPECT_EQ(plot::toScreenX(area, 0.0f, 1.0f, 2.0f), 52 + 2 * 567);
    EXPECT_EQ(plot::toScreenY(area, 0.0f, 1.0f, -1.0f), 67 + 2 * 327);
}

TEST(MappingTest, QuotientIsKeptInExtendedPrecision) {
    // 47/80 of 400 is 235 exactly; the quotient rounded to extended precision lies just below
    // 47/80 (the double one just above), so the pixel truncates to 234.
    const ui::Panel area{52, 400, 67, 400, 0, 0, 0, ""};
    EXPECT_EQ(plot::toScreenX(area, -232.0f, -152.0f, -185.0f), 52 + 234);
    // Y truncates the distance from the bottom edge before subtracting it: 467 - 234 = 233, one
    // row below the exact 232.
    EXPECT_EQ(plot::toScreenY(area, -232.0f, -152.0f, -185.0f), 67 + 400 - 234);
}

TEST(MappingTest, ValuesBeyondSixteenBitsArePinned) {
    const ui::Panel area{52, 567, 67, 327, 0, 0, 0, ""};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Pinning keeps a huge value on its own side of the area, where a wrapped 16-bit one could
    // land anywhere. On the Y axis larger values go up, hence INT16_MIN. NaN has no side and maps
    // to the left edge.
    EXPECT_EQ(plot::toScreenX(area, 0.0f, 1.0f, 1e30f), INT16_MAX);
    EXPECT_EQ(plot::toScreenX(area, 0.0f, 1.0f, -inf), INT16_MIN);
    EXPECT_EQ(plot::toScreenY(area, 0.0f, 1.0f, 1e30f), INT16_MIN);
    EXPECT_EQ(plot::toScreenX(area, 0.0f, 1.0f, nan), 52);
    EXPECT_EQ(plot::toScreenX(area, 1.0f, 1.0f, 1.0f), 52);  // empty range: 0/0
}

TEST_F(ScalingTest, GridFromZeroAlignsOnTheUnroundedDifference) {
    // From a first tick of 0, -0.4f - 0.2f lies above -0.6f but rounds to it: the grid walks on
    // to min itself, and its last tick, a little below 0, reads "-0.0".
    plot::drawYTicks(areaPanel(), -0.6f, 0.01f, 0.0f, 0.2f, bgi::WHITE, bgi::BLACK, "%.1f");
    EXPECT_EQ(textsDrawn(), (Labels{"-0.6", "-0.4", "-0.2", "-0.0"}));
    headless::clearLogs();
    plot::drawXTicks(areaPanel(), -0.6f, 0.01f, 0.0f, 0.2f, bgi::WHITE, bgi::BLACK, "%.1f");
    EXPECT_EQ(textsDrawn(), (Labels{"-0.6", "-0.4", "-0.2", "-0.0"}));
}

TEST_F(ScalingTest, EveryTickOfADenseGridIsDrawn) {
    plot::drawXTicks(areaPanel(), 0.0f, 2000.0f, 1.0f, 1.0f, bgi::WHITE, bgi::BLACK, "%.0f");
    const std::vector<std::string> texts = textsDrawn();
    ASSERT_EQ(texts.size(), 2001u);  // the tick at min, then 1 .. 2000
    EXPECT_EQ(texts.back(), "2000");
}

TEST_F(ScalingTest, AbsurdRangesGiveAFiniteScaleQuickly) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float cases[][2] = {{nan, nan},     {-inf, inf},       {inf, -inf},      {-3e38f, 3e38f}, {1e30f, 1e30f},
                              {0.0f, 1e-44f}, {-40000.0f, 1e9f}, {1e-30f, 2e-30f}, {5.0f, nan}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c[0] << ".." << c[1]);
        float min = c[0], max = c[1], first = 0.0f, step = 0.0f;
        int16_t count = 0;
        plot::autoScaleX(outerPanel(), min, max, first, step, count);
        EXPECT_TRUE(std::isfinite(min) && std::isfinite(max) && std::isfinite(first));
        EXPECT_TRUE(std::isfinite(step) && step > 0.0f);
        // Y starts from the limits autoScaleX has left, already finite. The two draw calls after
        // it have no expectation of their own; they only have to return.
        plot::autoScaleY(outerPanel(), min, max, first, step, count);
        EXPECT_TRUE(std::isfinite(step) && step > 0.0f);
        plot::drawXTicks(areaPanel(), min, max, first, step, bgi::WHITE, bgi::BLACK, "%.5f");
        plot::drawYTicks(areaPanel(), min, max, first, step, bgi::WHITE, bgi::BLACK, "%.5f");
    }
    // Steps that are not positive, or grids that cannot be reached, draw nothing.
    headless::clearLogs();
    // A step of 0 or -1 would never bring a loop to max, and adding 1 stops changing a
    // floating-point value long before 1e30. The X calls must leave out the label at min as well.
    plot::drawXTicks(areaPanel(), 0.0f, 10.0f, 0.0f, 0.0f, bgi::WHITE, bgi::BLACK, "%.0f");
    plot::drawYTicks(areaPanel(), 0.0f, 10.0f, 0.0f, -1.0f, bgi::WHITE, bgi::BLACK, "%.0f");
    plot::drawXTicks(areaPanel(), 1e30f, 2e30f, 0.0f, 1.0f, bgi::WHITE, bgi::BLACK, "%.0f");
    plot::drawYTicks(areaPanel(), 0.0f, 10.0f, nan, 1.0f, bgi::WHITE, bgi::BLACK, "%.0f");
    EXPECT_TRUE(headless::textLog().empty());
}

}  // namespace
