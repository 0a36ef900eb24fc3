// The three-point median filter on a table of cases.
#include <gtest/gtest.h>

#include <vector>

#include "link/median_filter.h"

namespace {

// One row of the table: input is filtered and has to equal expected element by element, so both
// lists have the same length. A failed comparison prints what.
struct FilterCase {
    const char* what;
    std::vector<float> input;
    std::vector<float> expected;
};

class MedianFilter3 : public ::testing::TestWithParam<FilterCase> {};

TEST_P(MedianFilter3, FiltersInPlace) {
    const FilterCase& c = GetParam();
    // The filter overwrites its samples, and the parameter is const, so it works on a copy.
    std::vector<float> x = c.input;
    apparatus::medianFilter3(static_cast<int16_t>(x.size()), x.data());
    EXPECT_EQ(x, c.expected) << c.what;
}

// Traced for {0, 5, 4, 5, 0}: the inner medians are 4, 5 and 4, and each end takes its neighbour's
// 4. Had the second sample already been overwritten with 4, the middle one would come out as 4
// instead of 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, MedianFilter3,
    ::testing::Values(
        FilterCase{"three samples all become the median", {5, 1, 3}, {3, 3, 3}},
        FilterCase{"a rising run is unchanged inside, ends copy their neighbours", {1, 2, 3, 4, 5}, {2, 2, 3, 4, 4}},
        FilterCase{"a single spike is removed", {0, 0, 9, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        FilterCase{"a negative spike is removed", {1, 1, -7, 1, 1}, {1, 1, 1, 1, 1}},
        FilterCase{"a spike at the first element does not survive", {9, 0, 0, 0}, {0, 0, 0, 0}},
        FilterCase{"a spike at the last element does not survive", {0, 0, 0, 9}, {0, 0, 0, 0}},
        FilterCase{"medians come from unfiltered neighbours", {0, 5, 4, 5, 0}, {4, 4, 5, 4, 4}},
        FilterCase{"a two-sample step is kept", {0, 0, 4, 4, 0, 0}, {0, 0, 4, 4, 0, 0}},
        FilterCase{"equal neighbours", {2, 2, 1, 2, 2}, {2, 2, 2, 2, 2}},
        FilterCase{"descending with a middle plateau", {5, 4, 4, 3, 1}, {4, 4, 4, 3, 3}},
        FilterCase{"fewer than three samples are left alone", {7, 1}, {7, 1}}));

}  // namespace
