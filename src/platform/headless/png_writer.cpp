// PNG pictures of the headless screen, through libpng.
#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/harness.h"

namespace headless {

// Writes the current framebuffer as an RGB PNG, one row at a time, looking each pixel up in the
// palette, and returns false when the file cannot be opened or libpng fails. The unique_ptr closes
// the file on every return, while the libpng structs have to be destroyed by hand on each path
// after their creation.
bool writePng(const std::string& path) {
    const platform::Framebuffer& fb = platform::framebuffer();
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_byte> row(static_cast<std::size_t>(fb.width) * 3);
    // libpng reports an error by jumping back here, so this precedes the first call that writes.
    // The row buffer is built earlier, so no jump passes over its construction.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(fb.width), static_cast<png_uint_32>(fb.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < fb.height; ++y) {
        for (int x = 0; x < fb.width; ++x) {
            // The mask keeps the index within 0..15. A colour of 0xAA5500 is then stored as the
            // bytes AA, 55, 00.
            const uint32_t rgb = fb.palette[fb.pixels[static_cast<std::size_t>(y) * fb.width + x] & 15];
            row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(rgb >> 16);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>(rgb >> 8);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(rgb);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace headless
