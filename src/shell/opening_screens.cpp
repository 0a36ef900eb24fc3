// The greeting and the university name that open every pass of the outer loop.
#include "shell/opening_screens.h"

#include <array>

#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "shell/melody.h"
#include "ui/key_wait.h"
#include "ui/screen.h"

namespace shell {

namespace {

constexpr float WELCOME_PAUSE_S = 5.0f;
constexpr float UNIVERSITY_TONE_S = 1.0f;
constexpr unsigned UNIVERSITY_TONE_HZ = 88;
constexpr unsigned GROWTH_CLICK_HZ = 880;

constexpr auto WELCOME_TEXT = "WELCOME !"_cp866;
constexpr auto UNIVERSITY_NAME = "Тарнский"_cp866;
constexpr auto UNIVERSITY_STATE = "Госудаpственный"_cp866;
constexpr auto UNIVERSITY_WORD = "Унивеpситет"_cp866;
const std::array<const char*, 3> UNIVERSITY_LINES = {UNIVERSITY_NAME, UNIVERSITY_STATE, UNIVERSITY_WORD};

// Plays the greeting once; true when a key was waiting after a note.
bool playGreetingUntilKey() {
    for (const GreetingNote& note : GREETING_MELODY) {
        playNote(note.semitone, unsigned(note.units) * GREETING_UNIT_MS);
        if (bios::bioskey(1) != 0) return true;
    }
    return false;
}

// Grows one line from size 1 to the largest size, left-aligned at x and centred on y, with a
// click at each step. False when a key stopped it; the key is taken.
bool growLine(const char* text, int16_t x, int16_t y, int16_t largestSize) {
    const int16_t font = ui::screen.textFont;
    bgi::setfillstyle(bgi::SOLID_FILL, 0);
    bgi::settextjustify(bgi::LEFT_TEXT, bgi::CENTER_TEXT);
    bgi::settextstyle(font, bgi::HORIZ_DIR, largestSize);
    const int hh = bgi::textheight("H") / 2;
    const int hw = bgi::textwidth(text) / 2;
    const int wH = bgi::textwidth("H");
    bgi::setviewport(x - wH, y - hh, x + 2 * hw, y + 2 * hh, 1);

    for (int16_t size = 1; size <= largestSize && bios::bioskey(1) == 0; ++size) {
        bgi::settextstyle(font, bgi::HORIZ_DIR, size);
        bios::sound(GROWTH_CLICK_HZ / unsigned(size));
        bgi::clearviewport();
        bgi::setcolor(ui::colourOf(bgi::LIGHTRED));
        bgi::outtextxy(2 + bgi::textwidth("H") / 8, hh + hh / 8, text);
        bgi::setcolor(ui::colourOf(bgi::YELLOW));
        bgi::outtextxy(2, hh, text);
        bios::nosound();
    }

    bgi::setviewport(0, 0, ui::screen.width, ui::screen.height, 1);
    if (bios::bioskey(1) != 0) {
        bios::bioskey(0);
        return false;
    }
    return true;
}

}  // namespace

void showWelcome() {
    const ui::ScreenMetrics& s = ui::screen;
    bgi::cleardevice();
    ui::drawWelcomeText(static_cast<int16_t>(s.width / 2), static_cast<int16_t>(s.height / 2), 3, WELCOME_TEXT);
    // A key during the pause only shortens it (the wait empties the buffer); a key during a note ends the greeting.
    while (!playGreetingUntilKey()) ui::waitKeyOrTimeout(WELCOME_PAUSE_S);
    ui::flushKeys();
}

int16_t showUniversity() {
    const ui::ScreenMetrics& s = ui::screen;
    bgi::cleardevice();
    const int16_t largestSize = s.textFont == bgi::SMALL_FONT ? 11 : 6;
    // Measured in the style the greeting left behind.
    const int16_t left = static_cast<int16_t>(3 * bgi::textwidth("H"));
    const std::array<int16_t, 3> rows = {static_cast<int16_t>(s.height / 5), static_cast<int16_t>(s.height * 2 / 5),
                                         static_cast<int16_t>(s.height * 3 / 5)};
    for (std::size_t i = 0; i < UNIVERSITY_LINES.size(); ++i)
        if (!growLine(UNIVERSITY_LINES[i], left, rows[i], largestSize)) return 0;

    bios::sound(UNIVERSITY_TONE_HZ);
    ui::waitKeyOrTimeout(UNIVERSITY_TONE_S);
    bios::nosound();
    bios::bioskey(0);
    return 1;
}

}  // namespace shell
