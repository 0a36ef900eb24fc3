// Screenshots: the PNG holds the framebuffer pixel for pixel with its palette, names never
// replace an earlier picture, a failure says why, and the screenshot key reaches no program.
#include "platform/screenshot.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/private/backend.h"
#include "support/headless_test.h"
#include "support/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

// A PNG as libpng reads it back: palette indices one byte each.
struct Picture {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    // -1 is no PNG colour type, so a picture that could not be read fails the comparison instead
    // of passing by chance.
    int colourType = -1;
    std::vector<uint32_t> palette;  // 0xRRGGBB
    std::vector<uint8_t> pixels;
};

// Gives an empty Picture when the file cannot be opened or libpng reports an error, so callers see
// the failure in their comparisons. The unique_ptr closes the file on each way out, while the
// libpng structures have to be destroyed by hand.
Picture readPng(const fs::path& path) {
    Picture picture;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return picture;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports a fatal error by jumping back here, with setjmp
    // then returning nonzero.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Picture{};
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    picture.width = png_get_image_width(png, info);
    picture.height = png_get_image_height(png, info);
    picture.colourType = png_get_color_type(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    // Packs the entries the way the framebuffer's palette holds them: red 0x55, green 0xFF and
    // blue 0x55 become 0x55FF55.
    if (png_get_PLTE(png, info, &colours, &count) != 0)
        for (int i = 0; i < count; ++i)
            picture.palette.push_back(static_cast<uint32_t>(colours[i].red) << 16 |
                                      static_cast<uint32_t>(colours[i].green) << 8 | colours[i].blue);
    // Spreads indices stored in fewer than 8 bits to one byte each. It has to come before
    // png_read_update_info, which puts the request into effect; the buffer of width times height
    // bytes relies on it.
    png_set_packing(png);
    png_read_update_info(png, info);
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (png_uint_32 y = 0; y < picture.height; ++y)
        png_read_row(png, picture.pixels.data() + static_cast<std::size_t>(y) * picture.width, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return picture;
}

// Every test runs in a fresh current directory, where the pictures go.
class Screenshots : public tests::HeadlessTest {
protected:
    // Optional, so that the directory is made in SetUp and removed in TearDown rather than with
    // the fixture object.
    std::optional<tests::TemporaryDirectory> temporary;
    fs::path dir;

    void SetUp() override {
        tests::HeadlessTest::SetUp();
        dir = temporary.emplace("screenshots").path();
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the directory goes before the backend is torn down.
        temporary.reset();
        tests::HeadlessTest::TearDown();
    }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        // A directory iterator promises no order.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Every colour of the mode in bands, with lines across them, so that each nibble counts.
    static void drawPattern() {
        const int colours = bgi::getmaxcolor() + 1;
        for (int c = 0; c < colours; ++c) {
            bgi::setfillstyle(bgi::SOLID_FILL, c);
            // Bands are 13 pixels wide, so borders fall on odd and even columns in turn. With two
            // pixels to a byte, band 1 starts at x = 13, in the second half of its byte, and band
            // 2 at x = 26, in the first half.
            bgi::bar(c * 13, 0, c * 13 + 12, bgi::getmaxy());
        }
        for (int y = 1; y < bgi::getmaxy(); y += 7) {
            bgi::setcolor(y % colours);
            bgi::line(0, y, bgi::getmaxx(), bgi::getmaxy() - y);
        }
        // Puts the highest colour into the very last pixel, so a lost end of the last row is
        // noticed.
        bgi::putpixel(bgi::getmaxx(), bgi::getmaxy(), colours - 1);
    }
};

// 14:30:05 local time on a fixed day.
std::time_t aMoment(int second = 5) {
    std::tm local{};
    // The tm fields count years from 1900 and months from 0, so 11 is December.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 24;
    local.tm_hour = 14;
    local.tm_min = 30;
    local.tm_sec = second;
    // Leaves it to mktime to find out whether daylight saving time applies, so the hour stays 14
    // in the local zone.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

TEST_F(Screenshots, ThePictureIsTheFramebufferPixelForPixelInEveryMode) {
    struct Case {
        int driver, mode, width, height;
    };
    const Case cases[] = {
        {bgi::VGA, bgi::VGAHI, 640, 480},
        {bgi::EGA, bgi::EGAHI, 640, 350},
        {bgi::CGA, bgi::CGAC0, 320, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("driver " + std::to_string(c.driver));
        headless::install({.adapter = c.driver});
        tests::startGraphics(c.driver, c.mode);
        drawPattern();
        // The driver number serves as the second, which gives each mode its own file name in the
        // shared directory.
        const platform::Screenshot shot = platform::takeScreenshot(aMoment(c.driver));
        ASSERT_TRUE(shot.written) << shot.reason;

        const platform::Framebuffer& fb = platform::framebuffer();
        const Picture picture = readPng(dir / shot.fileName);
        EXPECT_EQ(picture.colourType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(picture.width, static_cast<png_uint_32>(c.width));
        EXPECT_EQ(picture.height, static_cast<png_uint_32>(c.height));
        // Order and number of entries count too: the file has to carry the framebuffer's whole
        // palette, including colours the pattern may not use.
        EXPECT_EQ(picture.palette, std::vector<uint32_t>(fb.palette.begin(), fb.palette.end()));
        EXPECT_EQ(picture.pixels, fb.pixels);
    }
}

TEST_F(Screenshots, PicturesOfOneSecondGetSuffixesAndReplaceNothing) {
    tests::startGraphics();
    const std::time_t moment = aMoment();
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        const platform::Screenshot shot = platform::takeScreenshot(moment);
        ASSERT_TRUE(shot.written) << shot.reason;
        names.push_back(shot.fileName);
    }
    // One second later the plain name is free again, so no suffix is expected. Within one second
    // the numbering goes from no suffix straight to -2.
    names.push_back(platform::takeScreenshot(moment + 1).fileName);
    const std::vector<std::string> expected = {"resonance-20261224-143005.png", "resonance-20261224-143005-2.png",
                                               "resonance-20261224-143005-3.png", "resonance-20261224-143006.png"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(files().size(), 4u);
}

// A directory that is gone takes no file, whoever runs the test.
TEST_F(Screenshots, AFailedWriteGivesTheReasonAndLeavesNoFile) {
    tests::startGraphics();
    const fs::path gone = dir / "gone";
    fs::create_directory(gone);
    fs::current_path(gone);
    // Removes the directory the process is standing in, so creating a file by relative name fails
    // there even for a user whom permissions would not stop.
    fs::remove(gone);
    const platform::Screenshot shot = platform::takeScreenshot(aMoment());
    // Goes back before the checks, so that the rest of the test and the cleanup run from a
    // directory that exists.
    fs::current_path(dir);
    EXPECT_FALSE(shot.written);
    EXPECT_EQ(shot.fileName, "");
    EXPECT_EQ(shot.reason, "No such file or directory");

    std::string reason;
    // Calls the writer directly with a missing parent directory, to see the reason passed out
    // through the parameter.
    EXPECT_FALSE(platform::writeIndexedPng((dir / "no" / "such.png").c_str(), platform::framebuffer(), reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_TRUE(files().empty());
}

// The key gives a picture and nothing else: a blocking read gets the next key, a delay lasts as
// long as it would without it, and no drawing happens.
TEST_F(Screenshots, TheScreenshotKeyReachesNoProgram) {
    // Plays the same script with and without screenshot keys and returns the virtual end time, so
    // both runs can be compared exactly.
    const auto run = [](bool withScreenshots) {
        headless::install();
        tests::startGraphics();
        drawPattern();
        // Queued ahead of Escape, so a read that let it through would return it first.
        if (withScreenshots) headless::pushScreenshotKey();
        headless::pushKey(bios::KEY_ESC);
        EXPECT_EQ(bios::bioskey(0), bios::KEY_ESC);
        // Falls 300 ms into the delay of 1000 ms, which must neither end early nor grow longer.
        if (withScreenshots) headless::pushScreenshotKeyAt(headless::nowUs() + 300'000);
        bios::delay(1000);
        // Looks for a waiting key without taking one; 0 means that the screenshot key was not left
        // in the queue.
        EXPECT_EQ(bios::bioskey(1), 0);
        return headless::nowUs();
    };
    const uint64_t plainEndUs = run(false);
    // Copied, because the second run draws into the framebuffer again.
    const std::vector<uint8_t> plainScreen = platform::framebuffer().pixels;
    EXPECT_TRUE(files().empty());

    EXPECT_EQ(run(true), plainEndUs);
    EXPECT_EQ(platform::framebuffer().pixels, plainScreen);
    // One picture from the blocking read and one from the delay.
    EXPECT_EQ(files().size(), 2u);
}

}  // namespace
