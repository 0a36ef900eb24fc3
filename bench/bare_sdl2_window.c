/* The floor of the benchmark: a bare SDL2 window that does the program's job at its least. It
   sets the same hints, subsystems, ignored events, window, renderer and streaming texture as the
   program's SDL2 backend, shows one 640x480 picture of the sixteen colours scaled by the largest
   whole factor that fits the desktop, then only waits for events, drawing the picture again when
   the window asks for it. With RESONANCE_TRACE_FIRST_FRAME set it reports its first frame (black)
   and its first picture on stderr as the program does, so that start-up and idle are compared
   with a window that shows a picture too. */
#include <SDL.h>

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/time.h>

enum { WIDTH = 640, HEIGHT = 480, DECORATION_HEIGHT = 48 };

static void trace(const char* what) {
    if (getenv("RESONANCE_TRACE_FIRST_FRAME") == NULL) return;
    struct timeval now;
    gettimeofday(&now, NULL);
    fprintf(stderr, "%s-epoch-us %lld\n", what, (long long)now.tv_sec * 1000000 + now.tv_usec);
}

/* The picture in the window's drawable, scaled by whole factors where it fits, centred on black. */
static void redraw(SDL_Renderer* renderer, SDL_Texture* texture) {
    int outW = 0;
    int outH = 0;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    int factor = outW / WIDTH < outH / HEIGHT ? outW / WIDTH : outH / HEIGHT;
    if (factor < 1) factor = 1;
    SDL_Rect target = {(outW - WIDTH * factor) / 2, (outH - HEIGHT * factor) / 2, WIDTH * factor, HEIGHT * factor};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, NULL, &target);
    SDL_RenderPresent(renderer);
}

int main(void) {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_APP_NAME, "bare");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) return 1;
    const Uint32 ignored[] = {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_FINGERDOWN,
                              SDL_FINGERUP,    SDL_FINGERMOTION,    SDL_KEYUP,         SDL_TEXTEDITING};
    for (size_t i = 0; i < sizeof ignored / sizeof ignored[0]; ++i) SDL_EventState(ignored[i], SDL_IGNORE);

    SDL_Rect desktop = {0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) SDL_GetDisplayBounds(0, &desktop);
    int factor = desktop.w / WIDTH < (desktop.h - DECORATION_HEIGHT) / HEIGHT
                     ? desktop.w / WIDTH
                     : (desktop.h - DECORATION_HEIGHT) / HEIGHT;
    if (factor < 1) factor = 1;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WIDTH * factor,
                                          HEIGHT * factor, SDL_WINDOW_RESIZABLE);
    if (window == NULL) return 1;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == NULL) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == NULL) return 1;
    SDL_StartTextInput();
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, WIDTH, HEIGHT);
    if (texture == NULL) return 1;
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);

    /* Black first, as the program's window opens. */
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    trace("first-frame");

    /* The sixteen colours of the palette as vertical bars, converted pixel by pixel into the
       locked texture as the program converts its framebuffer. */
    static const uint32_t palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                         0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                         0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    void* pixels = NULL;
    int pitch = 0;
    if (SDL_LockTexture(texture, NULL, &pixels, &pitch) != 0) return 1;
    for (int y = 0; y < HEIGHT; ++y) {
        uint32_t* row = (uint32_t*)((uint8_t*)pixels + (ptrdiff_t)y * pitch);
        for (int x = 0; x < WIDTH; ++x) row[x] = 0xFF000000u | palette[(x * 16 / WIDTH) & 0x0F];
    }
    SDL_UnlockTexture(texture);
    redraw(renderer, texture);
    trace("first-picture");

    SDL_Event event;
    while (SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT) break;
        if (event.type == SDL_WINDOWEVENT &&
            (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED))
            redraw(renderer, texture);
    }
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
