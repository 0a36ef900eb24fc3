// Saved screen rectangles: sizes, round trips, the 64 KiB limit.
#include <climits>
#include <vector>

#include "platform/farheap.h"
#include "support/headless_test.h"

namespace {

// Saves screen rectangles with getimage, puts them back with putimage and checks pixels against a
// computed pattern. The buffer is sized by imagesize for the same corners, so the three calls must
// agree on one size even when the rectangle is reversed, off the screen or too large. Graphics
// start in the set-up, and the CGA test starts them again on another adapter because the size
// depends on the mode's bits per pixel.
class Image : public tests::HeadlessTest {
protected:
    void SetUp() override {
        // The backend must be installed before graphics can start on it.
        HeadlessTest::SetUp();
        tests::startGraphics();
    }
};

// Paints a colour that any test can compute again from the screen position. It changes by 7 per
// column and 3 per row, modulo 16, so a picture put back one pixel off does not match.
void paintPattern(int left, int top, int right, int bottom) {
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) bgi::putpixel(x, y, (x * 7 + y * 3) & 15);
}

TEST_F(Image, SizeIsThePlanarSizeWithBothCorners) {
    EXPECT_EQ(bgi::imagesize(0, 0, 0, 0), 6u + 4u);  // one pixel: a byte in each plane
    EXPECT_EQ(bgi::imagesize(0, 0, 7, 0), 6u + 4u);
    EXPECT_EQ(bgi::imagesize(0, 0, 8, 1), 6u + 2u * 8u);  // 9 wide: two bytes per plane
    // Six bytes of header, then for each row four planes of whole bytes. Columns 10 to 489 are 480
    // pixels, or 60 bytes per plane, and rows 10 to 201 are 192.
    EXPECT_EQ(bgi::imagesize(10, 10, 489, 201), 6u + 192u * 4u * 60u);
}

TEST_F(Image, SixtyFourKibibytesOrMoreReport65535) {
    EXPECT_EQ(bgi::imagesize(0, 0, 639, 479), 65535u);
    EXPECT_EQ(bgi::imagesize(0, 0, 639, 203), 6u + 204u * 320u);  // the last height below 64 KiB
    // A row of 640 pixels takes 320 bytes. 204 rows and the header make 65286 bytes, but 205 make
    // 65606, so 65535 is reported in place of the size.
    EXPECT_EQ(bgi::imagesize(0, 0, 639, 204), 65535u);
    EXPECT_LT(bgi::imagesize(0, 0, 639, 100), 65535u);
}

TEST_F(Image, RoundTripRestoresTheRectangleExactly) {
    paintPattern(20, 30, 60, 50);
    // The saved rectangle is one pixel smaller on each side than the painted one. After the bar
    // has blanked the area, that border must stay black, which shows that no extra row or column
    // is put back.
    const unsigned size = bgi::imagesize(21, 31, 59, 49);
    std::vector<unsigned char> saved(size);
    bgi::getimage(21, 31, 59, 49, saved.data());
    bgi::setfillstyle(bgi::SOLID_FILL, bgi::BLACK);
    bgi::bar(0, 0, 100, 100);
    bgi::putimage(21, 31, saved.data(), bgi::COPY_PUT);
    for (int y = 30; y <= 50; ++y)
        for (int x = 20; x <= 60; ++x) {
            const bool inside = x >= 21 && x <= 59 && y >= 31 && y <= 49;
            ASSERT_EQ(headless::pixel(x, y), inside ? (x * 7 + y * 3) & 15 : 0) << x << "," << y;
        }
}

TEST_F(Image, PutAtAnotherPlaceAndXorTwice) {
    paintPattern(0, 0, 9, 9);
    std::vector<unsigned char> saved(bgi::imagesize(0, 0, 9, 9));
    bgi::getimage(0, 0, 9, 9, saved.data());
    bgi::putimage(100, 200, saved.data(), bgi::COPY_PUT);
    EXPECT_EQ(headless::pixel(103, 204), (3 * 7 + 4 * 3) & 15);
    // The pixel holds (21 + 12) & 15 = 1 before this, so the zero afterwards comes from the XOR
    // with itself.
    bgi::putimage(100, 200, saved.data(), bgi::XOR_PUT);
    EXPECT_EQ(headless::pixel(103, 204), 0);
}

TEST_F(Image, ViewportAppliesToBothCalls) {
    paintPattern(110, 110, 119, 119);
    bgi::setviewport(100, 100, 200, 200, 1);
    std::vector<unsigned char> saved(bgi::imagesize(10, 10, 19, 19));
    bgi::getimage(10, 10, 19, 19, saved.data());
    bgi::putimage(50, 50, saved.data(), bgi::COPY_PUT);
    // Coordinates count from the viewport's corner: the image is read at screen position 110,110
    // and put at 150,150.
    EXPECT_EQ(headless::pixel(150, 150), (110 * 7 + 110 * 3) & 15);
}

TEST_F(Image, WholeScreenNeverWritesPastTheReportedSize) {
    // The caller allocates what imagesize reports; ASan checks that getimage keeps inside it.
    paintPattern(0, 0, 639, 3);
    // This is the capped 65535, while the full picture would need 480 * 320 + 6 = 153606 bytes.
    // getimage therefore cannot store every row, and the check below uses one near the top.
    const unsigned size = bgi::imagesize(0, 0, 639, 479);
    void* block = dos::farmalloc(size);
    ASSERT_NE(block, nullptr);
    bgi::getimage(0, 0, 639, 479, block);
    bgi::cleardevice();
    bgi::putimage(0, 0, block, bgi::COPY_PUT);
    EXPECT_EQ(headless::pixel(5, 2), (5 * 7 + 2 * 3) & 15);
    dos::farfree(block);
}

TEST_F(Image, AnyRectangleFitsTheSizeReportedForIt) {
    paintPattern(600, 400, 639, 479);
    const struct {
        int left, top, right, bottom;
        unsigned size;
    } cases[] = {
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 65535u},
        {INT_MAX, 0, INT_MIN, 0, 65535u},
        {0, INT_MAX, 0, INT_MIN, 65535u},
        {-100, -100, -91, -91, 6u + 10u * 4u * 2u},  // wholly off the screen
        {700, 500, 600, 400, 6u + 101u * 4u * 13u},  // reversed, partly on the screen
        {-70000, 10, 0, 10, 6u + 4u * 8751u},        // wider than an image can record
    };
    // The widest cases overflow an int when right - left + 1 is computed. The reversed one counts
    // as 101 by 101 pixels, 13 bytes per plane, and 70001 pixels round up to 8751 bytes.
    for (const auto& c : cases) {
        const unsigned size = bgi::imagesize(c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(size, c.size) << c.left << "," << c.top << " " << c.right << "," << c.bottom;
        // Exactly the reported size, so that ASan sees a write past it.
        std::vector<unsigned char> saved(size);
        bgi::getimage(c.left, c.top, c.right, c.bottom, saved.data());
        bgi::putimage(c.left, c.top, saved.data(), bgi::COPY_PUT);
        // Adding the image's size to this position overflows an int. If it wrapped onto the
        // screen, the XOR would change the pattern checked after the loop.
        bgi::putimage(INT_MAX, INT_MAX, saved.data(), bgi::XOR_PUT);
    }
    // The reversed rectangle held the screen's corner, and putting it back kept it.
    EXPECT_EQ(headless::pixel(639, 479), (639 * 7 + 479 * 3) & 15);
    EXPECT_EQ(headless::pixel(600, 400), (600 * 7 + 400 * 3) & 15);
}

TEST_F(Image, CgaImagesTakeTwoBitsPerPixel) {
    headless::install({.adapter = bgi::CGA});
    tests::startGraphics(bgi::CGA, bgi::CGAC0);
    EXPECT_EQ(bgi::imagesize(0, 0, 7, 0), 6u + 2u);
    // Four pixels share a byte and there are no planes, so 320 pixels take 80 bytes.
    EXPECT_EQ(bgi::imagesize(0, 0, 319, 199), 6u + 80u * 200u);
    bgi::putpixel(3, 3, 2);
    std::vector<unsigned char> saved(bgi::imagesize(0, 0, 7, 7));
    bgi::getimage(0, 0, 7, 7, saved.data());
    bgi::cleardevice();
    bgi::putimage(10, 10, saved.data(), bgi::COPY_PUT);
    EXPECT_EQ(headless::pixel(13, 13), 2);
}

}  // namespace
