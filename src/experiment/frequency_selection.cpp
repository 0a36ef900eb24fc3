// The generator frequency screen.
#include "experiment/frequency_selection.h"

#include <cstdio>

#include "experiment/calibration_screen.h"
#include "experiment/signal_plot.h"
#include "experiment/signals.h"
#include "link/measuring_unit.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "plot/mapping.h"
#include "ui/screen.h"

namespace experiment {

namespace {

constexpr int16_t SCALE_INTERVALS = 4;
constexpr unsigned STEP_TONE_MS = 20;

constexpr auto HEADING = "Выбоp частоты генеpатоpа"_cp866;
constexpr auto SCALE_TITLE = "Регулиpовка частоты генеpатоpа"_cp866;
constexpr auto SCALE_UNIT = "геpц"_cp866;
constexpr auto HINT = "<LEFT> - уменьшить, <RIGHT> - увеличить, <ENTER> - экспеpимент, <ESC> - отказ"_cp866;
constexpr auto DISPLAY_FORMAT = "%.0f гц"_cp866;
// For a unit with a generator level and a calibration, as the sound card has.
constexpr auto CONTROLS_HINT = "<LEFT>,<RIGHT>-частота, <UP>,<DOWN>-уровень, <F2>-калибровка, <ENTER>, <ESC>"_cp866;
constexpr auto LEVEL_FORMAT = "Уровень %d дБ"_cp866;

// The screen column under the marker, kept so that the marker moves without redrawing the scale.
// It belongs to the running screen (a block of the far heap must not outlive the screen, also
// when the screen is left by a test's end of script); outside the screen there is none.
ui::SavedArea* markerColumn = nullptr;
int16_t markerX = 0;

// The screen's own column for as long as the screen runs: it owns the saved block and
// markerColumn points at it. One made while another is held stands in for that one until it goes.
class MarkerColumn {
public:
    MarkerColumn() : outer_(markerColumn) { markerColumn = &column_; }
    ~MarkerColumn() { markerColumn = outer_; }
    MarkerColumn(const MarkerColumn&) = delete;
    MarkerColumn& operator=(const MarkerColumn&) = delete;

private:
    ui::SavedArea column_;
    ui::SavedArea* outer_;
};

int16_t markerTop() { return static_cast<int16_t>(frequencyScreen.scaleBar.y - 2); }
int16_t markerBottom() {
    const ui::Panel& bar = frequencyScreen.scaleBar;
    return static_cast<int16_t>(bar.y + bar.height + 2);
}

// Saves the column at x and draws the marker there in the current drawing colour.
void placeMarker(int16_t x) {
    markerX = x;
    *markerColumn = ui::saveArea(x, markerTop(), x, markerBottom());
    bgi::line(x, markerTop(), x, markerBottom());
}

void showFrequency(float f) {
    std::snprintf(frequencyScreen.displayText.data(), frequencyScreen.displayText.size(), DISPLAY_FORMAT.c_str(),
                  static_cast<double>(f));
    frequencyScreen.display.caption = frequencyScreen.displayText.data();
    ui::drawPanel(frequencyScreen.display);
}

void drawScale() {
    const ui::ScreenMetrics& s = ui::screen;
    const ui::Panel& frame = frequencyScreen.scaleFrame;
    const ui::Panel& bar = frequencyScreen.scaleBar;
    ui::drawBorderAroundPanel(frequencyScreen.frame, frame);
    ui::drawPanel(frame);
    bgi::setcolor(frame.textColour);
    bgi::outtextxy(s.width / 2, frame.y + s.charHeight, SCALE_TITLE);
    bgi::outtextxy(s.width / 2, frame.y + frame.height - s.charHeight / 2, SCALE_UNIT);
    ui::drawPanel(bar);
    const FrequencyRange& r = frequencyRange;
    for (int j = 0; j <= SCALE_INTERVALS; ++j) {
        const int v = j * (r.maximum - r.minimum) / SCALE_INTERVALS + r.minimum;
        const int16_t x = scalePosition(static_cast<float>(v));
        bgi::setcolor(bar.textColour);
        bgi::line(x, bar.y, x, bar.y + bar.height + 2);
        char label[12];
        std::snprintf(label, sizeof label, "%.0f", static_cast<double>(v));
        bgi::setcolor(frame.textColour);
        bgi::outtextxy(x, frame.y + frame.height - s.charHeight, label);
    }
}

void stepTone(float f) {
    bios::sound(static_cast<unsigned>(frequencyTone(f)));
    bios::delay(STEP_TONE_MS);
    bios::nosound();
}

FrequencyScreen startScreen() {
    FrequencyScreen screen;
    screen.displayText.fill(' ');
    screen.displayText.back() = '\0';
    return screen;
}

}  // namespace

const FrequencyRange frequencyRange{};
int16_t generatorFrequency = 200;
FrequencyScreen frequencyScreen = startScreen();

void computeFrequencyScreen() {
    const ui::ScreenMetrics& s = ui::screen;
    FrequencyScreen& f = frequencyScreen;
    f.scaleFrame =
        ui::rolePanel(s.width / 4, s.width / 2, s.height / 4, s.height / 5, bgi::LIGHTGRAY, bgi::LIGHTGRAY, bgi::BLACK);
    const ui::Panel& frame = f.scaleFrame;
    f.scaleBar = ui::rolePanel(frame.x + 2 * s.charWidth, frame.width - 4 * s.charWidth, frame.y + 2 * s.charHeight,
                               frame.height - 4 * s.charHeight, bgi::LIGHTGRAY, bgi::DARKGRAY, bgi::LIGHTGRAY);
    f.display = ui::rolePanel(s.width * 3 / 8, s.width / 4, s.height * 2 / 3, s.height / 10, bgi::LIGHTGRAY,
                              bgi::LIGHTGRAY, bgi::BROWN);
    f.display.caption = f.displayText.data();
    f.frame = ui::dialogFrame();
}

int16_t scalePosition(float hertz) {
    return plot::toScreenX(frequencyScreen.scaleBar, frequencyRange.minimum, frequencyRange.maximum, hertz);
}

int16_t frequencyTone(float hertz) {
    // In double precision throughout, so that the even frequencies give their exact pitches.
    const double span = frequencyRange.maximum - frequencyRange.minimum;
    return shareTone((static_cast<double>(hertz) - frequencyRange.minimum) / span);
}

namespace {

// The unit's generator level, in a panel under the display.
void showLevel() {
    const ui::Panel& d = frequencyScreen.display;
    ui::Panel level = d;
    level.y = static_cast<int16_t>(d.y + d.height + 2 * ui::screen.charHeight);
    level.height = static_cast<int16_t>(ui::screen.charHeight * 2);
    char text[24];
    std::snprintf(text, sizeof text, LEVEL_FORMAT.c_str(), apparatus::measuringUnit().levelDb());
    level.caption = text;
    ui::setTextStyle(bgi::DEFAULT_FONT, 1);
    ui::drawPanel(level);
    ui::setTextStyle(bgi::DEFAULT_FONT, 2);
}

// The wiring the unit needs for the chosen circuit, in a line above the hint line.
void showWiring(const char* wiring) {
    const ui::ScreenMetrics& s = ui::screen;
    bgi::settextjustify(bgi::CENTER_TEXT, bgi::CENTER_TEXT);
    bgi::settextstyle(bgi::DEFAULT_FONT, bgi::HORIZ_DIR, 1);
    bgi::setcolor(ui::colourOf(bgi::LIGHTGRAY));
    bgi::outtextxy(s.width / 2, ui::hintLine.y - s.charHeight, wiring);
}

void drawFrequencyScreen(float f) {
    const apparatus::MeasuringUnit& unit = apparatus::measuringUnit();
    const apparatus::UnitControls controls = unit.controls();
    computeFrequencyScreen();
    bgi::cleardevice();
    ui::drawScreenHeading(3, HEADING);
    drawScale();
    ui::drawBorderAroundPanel(frequencyScreen.frame, frequencyScreen.display);
    ui::showHint(controls.level || controls.calibration ? CONTROLS_HINT : HINT);

    ui::setTextStyle(bgi::DEFAULT_FONT, 2);
    showFrequency(f);
    if (controls.level) showLevel();
    if (const char* wiring = unit.wiring(circuitKind)) showWiring(wiring);
    bgi::setcolor(frequencyScreen.display.textColour);
    placeMarker(scalePosition(f));
}

}  // namespace

int16_t selectFrequency() {
    float f = generatorFrequency;
    const MarkerColumn column;
    drawFrequencyScreen(f);

    apparatus::MeasuringUnit& unit = apparatus::measuringUnit();
    const apparatus::UnitControls controls = unit.controls();
    bios::KeyCode key = 0;
    for (;;) {
        key = static_cast<int16_t>(bios::bioskey(0));
        if (key == bios::KEY_ENTER) {
            generatorFrequency = static_cast<int16_t>(f);
            break;
        }
        if (key == bios::KEY_ESC) break;
        if (controls.level && (key == bios::KEY_UP || key == bios::KEY_DOWN)) {
            (void)unit.stepLevel(key == bios::KEY_UP ? 1 : -1);
            showLevel();
            continue;
        }
        if (controls.calibration && key == bios::KEY_F2) {
            (void)runCalibration();
            drawFrequencyScreen(f);
            continue;
        }
        if (key != bios::KEY_LEFT && key != bios::KEY_RIGHT) continue;
        stepFrequency(key, f);
        // A refused step still sounds, at the pitch of the limit; the unit is told it again.
        stepTone(f);
        (void)unit.setGenerator(f);
    }

    ui::setTextStyle(bgi::DEFAULT_FONT, 1);
    return key;
}

void stepFrequency(int16_t key, float& f) {
    const FrequencyRange& r = frequencyRange;
    const bool left = key == bios::KEY_LEFT;
    const bool right = key == bios::KEY_RIGHT;
    if ((!left && !right) || markerColumn == nullptr) return;
    if (left && f - r.step < r.minimum) return;
    // The upper limit is tested on the current value, not on the stepped one.
    if (right && f >= r.maximum) return;
    ui::restoreArea(markerX, markerTop(), *markerColumn);
    f = left ? f - r.step : f + r.step;
    placeMarker(scalePosition(f));
    showFrequency(f);
}

void resetFrequencySelection() {
    generatorFrequency = 200;
    frequencyScreen = startScreen();
    markerX = 0;
}

}  // namespace experiment
