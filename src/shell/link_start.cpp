// The link start of Apparatus mode: read BEGIN.CFG, greet the unit, or say the link failed.
#include "shell/link_start.h"

#include "link/operating_mode.h"
#include "link/serial_port.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "shell/config.h"
#include "ui/key_wait.h"

namespace shell {
namespace {

constexpr auto CONNECTING_1 = "Ждите !!!"_cp866;
constexpr auto CONNECTING_2 = "Устанавливается связь компьютеpа с установкой."_cp866;
constexpr auto FAILURE_1 = "Внимание !!!"_cp866;
constexpr auto FAILURE_2 = "Сбой в pаботе - не устанавливается связь."_cp866;
constexpr auto FAILURE_3 = "Пpовеpьте наличие питания !!!"_cp866;

const char* const CONNECTING_LINES[] = {CONNECTING_1, CONNECTING_2, " "};
const char* const FAILURE_LINES[] = {FAILURE_1, FAILURE_2, FAILURE_3};

}  // namespace

int16_t startLink(const ui::Panel& linkPanel, const ui::BorderFrame& frame) {
    bgi::cleardevice();
    ui::drawBorderAroundPanel(frame, linkPanel);
    ui::drawTextPanel(linkPanel, 3, CONNECTING_LINES);

    (void)readConfig();
    if (apparatus::operatingMode == apparatus::SIMULATION) return 0;
    if (apparatus::handshake(serialLink) != 0) return 0;

    ui::flushKeys();
    ui::drawTextPanel(linkPanel, 3, FAILURE_LINES);
    (void)bios::bioskey(0);
    return 1;
}

}  // namespace shell
