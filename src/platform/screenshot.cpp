// Screenshots through libpng.
#include "platform/screenshot.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core.h"

namespace platform {
namespace {

// A second picture in the same second gets -2, and so on up to this.
constexpr int MAX_SUFFIX = 99;

// A view that owns nothing: the packed rows and the 16 palette colours belong to the caller and
// must outlive encode().
struct Pixels {
    png_uint_32 width;
    png_uint_32 height;
    const png_byte* rows;  // two pixels a byte, the left one in the high nibble
    std::size_t stride;
    const png_color* palette;
};

// libpng reports errors by a long jump: nothing here needs a destructor.
bool encode(std::FILE* file, const Pixels& p) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 when first called; a later libpng error jumps back here with a nonzero
    // value and takes the same clean-up path as a failed info allocation.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        return false;
    }
    png_init_io(png, file);
    // Pictures are taken while the program runs: the fastest compression keeps them short.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, p.width, p.height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, p.palette, 16);
    png_write_info(png, info);
    for (png_uint_32 y = 0; y < p.height; ++y) png_write_row(png, p.rows + y * p.stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writeTo(std::FILE* file, const Framebuffer& fb, std::string& reason) {
    const std::size_t width = static_cast<std::size_t>(fb.width);
    const std::size_t height = static_cast<std::size_t>(fb.height);
    // Rounded up to whole bytes: a width of 5 needs 3 bytes, and the last low nibble stays 0.
    const std::size_t stride = (width + 1) / 2;
    std::vector<png_byte> rows(stride * height, 0);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t i = y * width + x;
            // A pixel buffer shorter than width x height is filled up with colour 0, and the mask
            // keeps every index inside the 16-entry palette.
            const png_byte index = i < fb.pixels.size() ? static_cast<png_byte>(fb.pixels[i] & 0x0F) : 0;
            // Neighbours 3 and 10 become the byte 0x3A. The OR relies on the rows starting zeroed.
            rows[y * stride + x / 2] |= static_cast<png_byte>(x % 2 == 0 ? index << 4 : index);
        }
    std::array<png_color, 16> palette{};
    // Palette values are 0xRRGGBB. Each cast keeps the low 8 bits, so 0x55FFAA splits into 0x55,
    // 0xFF and 0xAA.
    for (std::size_t c = 0; c < palette.size(); ++c)
        palette[c] = {static_cast<png_byte>(fb.palette[c] >> 16), static_cast<png_byte>(fb.palette[c] >> 8),
                      static_cast<png_byte>(fb.palette[c])};
    // Cleared so that an error left by an earlier call is not reported as the reason for this one.
    errno = 0;
    const bool encoded = encode(
        file, {static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), rows.data(), stride, palette.data()});
    // Flushing brings out write errors still hidden in the stdio buffer, such as a full disk,
    // before success is reported.
    const bool flushed = encoded && std::fflush(file) == 0 && !std::ferror(file);
    if (!flushed) reason = errno != 0 ? std::strerror(errno) : "PNG encoding failed";
    return flushed;
}

// Closes the file; a file that failed is removed.
bool finish(std::FILE* file, const char* path, bool written, std::string& reason) {
    // fclose stands first in the condition so that it runs in every case. Its error becomes the
    // reason only if writing had succeeded; otherwise the earlier reason is kept.
    if (std::fclose(file) != 0 && written) {
        reason = std::strerror(errno);
        written = false;
    }
    if (!written) ::unlink(path);
    return written;
}

}  // namespace

bool writeIndexedPng(const char* path, const Framebuffer& fb, std::string& reason) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    // writeTo() is an argument, so it has finished before finish() closes the file.
    return finish(file, path, writeTo(file, fb, reason), reason);
}

Screenshot takeScreenshot(std::time_t when) {
    Screenshot shot;
    std::tm local{};
    if (::localtime_r(&when, &local) == nullptr) {
        shot.reason = "no local time";
        return shot;
    }
    std::array<char, 32> stamp{};
    // With a four-digit year the name takes 25 characters and a terminator, which fits the 32
    // bytes.
    std::strftime(stamp.data(), stamp.size(), "resonance-%Y%m%d-%H%M%S", &local);
    // The first try has no suffix; the next ones run from -2 to -99.
    for (int n = 1; n <= MAX_SUFFIX; ++n) {
        std::string name = stamp.data();
        if (n > 1) {
            name += '-';
            name += std::to_string(n);
        }
        name += ".png";
        // Created only if new: an earlier picture is never replaced.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a taken name is worth another try. Other errors, such as a directory without write
        // permission, end the attempt at once.
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            shot.reason = std::strerror(errno);
            return shot;
        }
        std::FILE* file = ::fdopen(fd, "wb");
        if (file == nullptr) {
            // The reason is saved before close and unlink, which may overwrite errno. The
            // descriptor is still owned here because fdopen failed; after a success, fclose closes
            // it as well.
            shot.reason = std::strerror(errno);
            ::close(fd);
            ::unlink(name.c_str());
            return shot;
        }
        // One created file settles the result: a failed write is not tried again under the next
        // suffix, and fileName stays empty.
        shot.written = finish(file, name.c_str(), writeTo(file, framebuffer(), shot.reason), shot.reason);
        if (shot.written) shot.fileName = name;
        return shot;
    }
    shot.reason = "too many pictures in one second";
    return shot;
}

Screenshot takeScreenshot() { return takeScreenshot(std::time(nullptr)); }

}  // namespace platform
