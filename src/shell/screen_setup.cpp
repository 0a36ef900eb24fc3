// Entering graphics mode, or the graphics error in text mode.
#include "shell/screen_setup.h"

#include <cstdio>

#include "link/operating_mode.h"
#include "platform/bios.h"
#include "platform/graphics.h"
#include "platform/lang.h"
#include "ui/screen.h"

namespace shell {

namespace {

// The old program's English lines; another language has them from its catalogue.
bool reportGraphicsError(int code) {
    std::printf(lang::tr("Graphics error: %d"), code);
    std::printf("\n%s", lang::tr("Press any key to halt:"));
    std::fflush(stdout);
    bios::bioskey(0);
    return false;
}

}  // namespace

bool startGraphics() {
    int driver = bgi::DETECT;
    int mode = 0;
    bgi::registerbgifont(bgi::small_font);
    if (driver == bgi::DETECT) bgi::detectgraph(&driver, &mode);
    // The CGA palette follows the build's operating mode, which no configuration has changed yet.
    if (driver == bgi::CGA) mode = apparatus::simulating() ? bgi::CGAC0 : bgi::CGAC2;

    if (driver == bgi::CGA) {
        bgi::registerbgidriver(bgi::CGA_driver);
    } else if (driver == bgi::EGA || driver == bgi::VGA) {
        bgi::registerbgidriver(bgi::EGAVGA_driver);
    } else {
        return reportGraphicsError(driver);
    }

    bgi::initgraph(&driver, &mode, "");
    // A mode that cannot be entered would leave every layout without a screen: report it the same way.
    const int result = bgi::graphresult();
    if (result != bgi::grOk) return reportGraphicsError(result);

    ui::setUpScreen(static_cast<int16_t>(driver), static_cast<int16_t>(mode));
    return true;
}

}  // namespace shell
