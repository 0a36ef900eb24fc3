// The window icon: the PNG that the build rendered from the program's SVG, decoded with libpng.
#include "backends/sdl2/window_icon.h"

#include <SDL.h>
#include <png.h>

#include <cstddef>
#include <vector>

namespace sdl2 {

// Generated at build time (cmake/icons.cmake).
extern const unsigned char WINDOW_ICON_PNG[];
extern const std::size_t WINDOW_ICON_PNG_BYTES;

void setWindowIcon(SDL_Window* window) {
    if (window == nullptr) return;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, WINDOW_ICON_PNG, WINDOW_ICON_PNG_BYTES) == 0) return;
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return;
    }
    const int width = static_cast<int>(image.width);
    const int height = static_cast<int>(image.height);
    // Bytes R, G, B, A in memory, whatever the machine's byte order.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

}  // namespace sdl2
