// Opens the real window, draws colour bars under a white band, and prints every key's BIOS code
// in hex on its own line until 'q'. The window smoke test types into it. With the argument "ega"
// it uses the EGA mode, whose 640x350 pixels the window stretches to 4:3.
#include <cstdio>
#include <string_view>

#include "backends/sdl2/sdl2_backend.h"
#include "platform/bios.h"
#include "platform/graphics.h"

int main(int argc, char** argv) {
    sdl2::install();
    bgi::registerbgidriver(bgi::EGAVGA_driver);
    const bool ega = argc > 1 && std::string_view(argv[1]) == "ega";
    int driver = ega ? bgi::EGA : bgi::DETECT;
    int mode = ega ? bgi::EGAHI : 0;
    bgi::initgraph(&driver, &mode, "");
    if (bgi::graphresult() != bgi::grOk) {
        std::puts("no graphics: press a key");
        std::fflush(stdout);
        bios::bioskey(0);
        return 1;
    }
    const int width = bgi::getmaxx() + 1;
    const int height = bgi::getmaxy() + 1;
    const int band = height / 6;
    bgi::setfillstyle(bgi::SOLID_FILL, bgi::WHITE);
    bgi::bar(0, 0, width - 1, band - 1);
    constexpr int BARS[] = {bgi::RED, bgi::GREEN, bgi::BLUE, bgi::YELLOW};
    for (int i = 0; i < 4; ++i) {
        bgi::setfillstyle(bgi::SOLID_FILL, BARS[i]);
        bgi::bar(i * width / 4, band, (i + 1) * width / 4 - 1, height - 1);
    }
    bgi::setcolor(bgi::BLACK);
    bgi::settextstyle(bgi::DEFAULT_FONT, bgi::HORIZ_DIR, 2);
    bgi::outtextxy(8, 8, "KEY PROBE");
    std::printf("mode %dx%d\n", width, height);
    std::fflush(stdout);
    for (;;) {
        const int key = bios::bioskey(0);
        std::printf("%04X\n", key);
        std::fflush(stdout);
        if ((key & 0xFF) == 'q') break;
    }
    bgi::closegraph();
    return 0;
}
