// The title screen: name of the laboratory work, credits and the title melody with tempo keys.
#include <array>

#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "shell/melody.h"
#include "shell/opening_screens.h"
#include "ui/key_wait.h"
#include "ui/panel.h"
#include "ui/screen.h"

namespace shell {

namespace {

constexpr float TITLE_PAUSE_S = 1.0f;

struct TitleLine {
    int16_t tenths;  // y = height * tenths / 10
    const char* text;
};

constexpr auto TITLE_FACULTY = "Физический факультет ТАРН"_cp866;
constexpr auto TITLE_PRACTICUM = "Общий физический пpактикум"_cp866;
constexpr auto TITLE_FIELD = "(электpичество)"_cp866;
constexpr auto TITLE_WORK = "ИЗУЧЕHИЕ ЯВЛЕНИЯ РЕЗОНАНСА"_cp866;
constexpr auto TITLE_CIRCUITS = "В ЦЕПЯХ ПЕРЕМЕННОГО ТОКА"_cp866;
constexpr auto TITLE_MODE = "(в режиме моделирования)"_cp866;
const std::array<TitleLine, 6> TITLE_LINES = {{
    {1, TITLE_FACULTY},
    {2, TITLE_PRACTICUM},
    {3, TITLE_FIELD},
    {5, TITLE_WORK},
    {6, TITLE_CIRCUITS},
    {7, TITLE_MODE},
}};

constexpr auto CREDIT_TECHNICAL = "Техническая pеализация: лаборатория общего физического практикума"_cp866;
constexpr auto CREDIT_COMPUTER = "Компьютеpная pеализация: кафедра общей физики"_cp866;
constexpr auto CREDIT_OBTAIN = "Для приобретения: обращайтесь на физический факультет"_cp866;

void drawTitleTexts() {
    const ui::ScreenMetrics& s = ui::screen;
    const auto centre = static_cast<int16_t>(s.width / 2);
    for (const TitleLine& line : TITLE_LINES)
        ui::drawShadowedText(centre, static_cast<int16_t>(s.height * line.tenths / 10), bgi::DEFAULT_FONT, 2,
                             ui::colourOf(bgi::YELLOW), ui::colourOf(bgi::LIGHTRED), line.text);

    // Size 1 on a 640-pixel screen, 0 on a 320-pixel one.
    bgi::settextstyle(bgi::DEFAULT_FONT, bgi::HORIZ_DIR, s.width / 512);
    bgi::settextjustify(bgi::CENTER_TEXT, bgi::CENTER_TEXT);
    bgi::setcolor(ui::colourOf(bgi::YELLOW));
    bgi::outtextxy(centre, s.height * 8 / 10, CREDIT_TECHNICAL);
    bgi::outtextxy(centre, s.height * 17 / 20, CREDIT_COMPUTER);
    bgi::outtextxy(centre, s.height * 19 / 20, CREDIT_OBTAIN);
}

// Plays the title melody once through, following UP and DOWN; true when another key is waiting.
bool playTitleMelody(int16_t& tempoMs) {
    for (std::size_t i = 0; TITLE_MELODY[i] != MELODY_END; ++i) {
        playNote(TITLE_MELODY[i], unsigned(tempoMs));
        const int key = bios::bioskey(1);
        if (key == bios::KEY_UP) {
            tempoMs = slowerTempo(tempoMs);
            bios::bioskey(0);
        } else if (key == bios::KEY_DOWN) {
            tempoMs = fasterTempo(tempoMs);
            bios::bioskey(0);
        } else if (key != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int16_t showTitle() {
    bgi::cleardevice();
    drawTitleTexts();

    int16_t tempoMs = TITLE_TEMPO_START_MS;
    while (!playTitleMelody(tempoMs)) {
        // A key during the pause is emptied out with the buffer and the melody starts again.
        ui::waitKeyOrTimeout(TITLE_PAUSE_S);
        if (bios::bioskey(1) != 0) break;
    }
    return bios::bioskey(0) == bios::KEY_ESC ? 0 : 1;
}

}  // namespace shell
