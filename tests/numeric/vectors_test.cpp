// Numeric vectors: far-heap blocks of typed elements, and the fatal report when none can be had.
#include "numeric/vectors.h"

#include <gtest/gtest.h>

#include <cstring>

#include "backends/headless/harness.h"

namespace {

// The death tests match the error output against a regular expression, so the dots are escaped; a
// bare dot would accept any character.
constexpr const char* REPORT_START = "Numeric library run-time error\\.\\.\\.\n";
constexpr const char* REPORT_END = "\n\\.\\.\\.now exiting to system\\.\\.\\.\n";

// The message becomes part of the pattern too, so callers escape its parentheses.
std::string report(const char* message) { return std::string(REPORT_START) + message + REPORT_END; }

class VectorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In this style the child process starts the test program anew and runs the test from its
        // beginning up to the death statement. The heap limit and earlier allocations are
        // therefore made again in the child.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        headless::install();
    }
};

TEST_F(VectorsTest, ElementSizesFollowTheTypeLetter) {
    // Elements take 2, 4 or 8 bytes for int, float and double, and "i" alone is enough for int.
    // The last row needs 80000 bytes, which 16 bits would cut to 14464.
    const struct {
        const char* type;
        int16_t n;
        unsigned long bytes;
    } cases[] = {{"int", 5, 10},
                 {"float", 3, 12},
                 {"double", 2, 16},
                 {"i", 300, 600},
                 // Beyond 64 KiB: a 16-bit product would wrap to a short block.
                 {"double", 10000, 80000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The block is exactly n elements: it fits a heap of that size and not one byte less.
        headless::install({.farHeapLimitBytes = c.bytes});
        void* block = numeric::allocVector(c.type, c.n);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5A, c.bytes);
        numeric::freeVector(block);
        // The failing allocation runs in a child process, so it leaves this process's heap as it
        // was.
        headless::install({.farHeapLimitBytes = c.bytes - 1});
        EXPECT_EXIT(numeric::allocVector(c.type, c.n), ::testing::ExitedWithCode(1), "allocation failure");
    }
}

TEST_F(VectorsTest, IndexVectorHoldsSixteenBitValues) {
    int16_t* v = numeric::allocIntVector(300);
    for (int16_t i = 0; i < 300; ++i) v[i] = static_cast<int16_t>(-i);
    EXPECT_EQ(v[299], -299);
    numeric::freeVector(v);
}

TEST_F(VectorsTest, FailuresEndTheProgramWithTheReport) {
    // A count of zero or less is reported like an exhausted heap, with the type named; an unknown
    // type gets a message of its own.
    EXPECT_EXIT(numeric::allocVector("int", 0), ::testing::ExitedWithCode(1),
                report("allocation failure in vector\\(\\) - int"));
    EXPECT_EXIT(numeric::allocVector("double", -3), ::testing::ExitedWithCode(1),
                report("allocation failure in vector\\(\\) - double"));
    EXPECT_EXIT(numeric::allocVector("long", 5), ::testing::ExitedWithCode(1),
                report("allocation failure in dvector\\(\\) - no type"));
    EXPECT_EXIT(numeric::allocVector("", 5), ::testing::ExitedWithCode(1),
                report("allocation failure in dvector\\(\\) - no type"));
}

TEST_F(VectorsTest, ExhaustedFarHeapEndsTheProgram) {
    headless::install({.farHeapLimitBytes = 100});
    void* first = numeric::allocVector("float", 20);  // 80 bytes
    ASSERT_NE(first, nullptr);
    // The first block leaves 20 of the 100 bytes, so a second one of 80 fails although it would
    // fit an empty heap.
    EXPECT_EXIT(numeric::allocVector("float", 20), ::testing::ExitedWithCode(1),
                report("allocation failure in vector\\(\\) - float"));
    numeric::freeVector(first);
}

// Freeing nothing releases nothing: a full far heap stays full, and its block still frees.
TEST_F(VectorsTest, FreeingNothingDoesNothing) {
    // Exactly the 20 floats of 4 bytes below, so one more float fits only if something was
    // released.
    headless::install({.farHeapLimitBytes = 80});
    void* whole = numeric::allocVector("float", 20);
    ASSERT_NE(whole, nullptr);
    numeric::freeVector(nullptr);
    EXPECT_EXIT(numeric::allocVector("float", 1), ::testing::ExitedWithCode(1), "allocation failure");
    numeric::freeVector(whole);
    // Succeeds only if freeing the block gave back its full 80 bytes.
    void* again = numeric::allocVector("float", 20);
    EXPECT_NE(again, nullptr);
    numeric::freeVector(again);
}

TEST_F(VectorsTest, FatalReportWritesThreeLines) {
    // The anchors make this the entire error output; the other patterns may match anywhere in it.
    EXPECT_EXIT(
        numeric::numericFatal("singular matrix"), ::testing::ExitedWithCode(1),
        "^Numeric library run-time error\\.\\.\\.\nsingular matrix\n\\.\\.\\.now exiting to system\\.\\.\\.\n$");
}

}  // namespace
