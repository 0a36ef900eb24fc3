// The graded manual entry.
#include "processing/parameter_entry.h"

#include <cmath>
#include <optional>

#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "processing/fit_panels.h"
#include "processing/recording.h"
#include "ui/key_wait.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "ui/typed_number.h"

namespace processing {

namespace {

// Puts up a form for three typed values, grades them against a fit of the kept experiment and lets
// a correct entry go on to recording. enterAndGradeParameters drives it: it computes the panel
// records, draws the form, runs the menu that edits entryTexts in place, turns the texts into
// numbers and passes them to gradeParameters. The records must be computed before drawForm,
// runForm or showVerdict reads them. A correct grading also raises confirmedManualCount, which the
// gate of the automatic path compares with requiredManualCount.
constexpr int16_t ROWS = 4;

constexpr auto TITLE_1 = "Введите найденные значения параметров:"_cp866;
constexpr auto TITLE_2 = "сигналы представляются в виде"_cp866;
constexpr auto TITLE_3 = "U = A*sin(2*PI*f*t - q)."_cp866;
const std::array<const char*, 3> TITLE_LINES = {TITLE_1, TITLE_2, TITLE_3};

constexpr auto FREQUENCY_1 = "Частота сигналов  f,  "_cp866;
constexpr auto FREQUENCY_2 = "                герц  "_cp866;
constexpr auto RATIO_1 = "Относительная амплитуда"_cp866;
constexpr auto RATIO_2 = "        A(вых)/A(вх)   "_cp866;
constexpr auto PHASE_1 = "Разность фаз,    град. "_cp866;
constexpr auto PHASE_2 = "       q(вых)- q(вх)   "_cp866;
constexpr auto STORE_1 = "Ввести данные в память "_cp866;
constexpr auto STORE_2 = "      компьютера       "_cp866;
// The row order is shared by LABELS, entryTexts (0 frequency, 1 ratio, 2 phase difference) and the
// menu items in runForm. Moving a row in one of them alone would grade a value under the wrong
// label.
const std::array<std::array<const char*, 2>, ROWS> LABELS = {{
    {FREQUENCY_1, FREQUENCY_2},
    {RATIO_1, RATIO_2},
    {PHASE_1, PHASE_2},
    {STORE_1, STORE_2},
}};

constexpr auto YES = "  Да  "_cp866;
const std::array<const char*, 1> YES_CAPTIONS = {YES};

constexpr auto WRONG_1 = "К сожалению, вы ошиблись в определении параметров."_cp866;
constexpr auto WRONG_2 = "Попытайтесь еще раз."_cp866;
const std::array<const char*, 2> WRONG_LINES = {WRONG_1, WRONG_2};
constexpr auto RIGHT_1 = "Отлично!!! Вы правильно определили параметры."_cp866;
constexpr auto RIGHT_2 = "Сравните с найденными компьютером"_cp866;
constexpr auto RIGHT_3 = "и занесите в память."_cp866;
const std::array<const char*, 3> RIGHT_LINES = {RIGHT_1, RIGHT_2, RIGHT_3};

// The five blanks after "0." bring the text to seven characters, and the terminator takes the
// eighth and last place of EntryText.
constexpr EntryText START_TEXT = {'0', '.', ' ', ' ', ' ', ' ', ' ', '\0'};

ui::HandlerResult confirmEntry() { return ui::HandlerResult::DONE; }

void drawForm() {
    const EntryForm& f = entryForm;
    ui::BorderFrame frame = f.frame;
    frame.left = f.title.x;
    frame.top = f.title.y;
    frame.right = static_cast<int16_t>(f.title.x + f.title.width);
    // The border takes in the title and the four rows under it: with a title at 120 of height 48
    // and labels 32 high, the bottom is 120 + 48 + 4 * 32 = 296.
    frame.bottom = static_cast<int16_t>(f.title.y + f.title.height + f.label.height * ROWS);
    ui::drawBorder(frame);
    ui::drawTextPanel(f.title, static_cast<int16_t>(TITLE_LINES.size()), TITLE_LINES.data());
    ui::Panel label = f.label;
    for (const auto& lines : LABELS) {
        ui::drawTextPanel(label, static_cast<int16_t>(lines.size()), lines.data());
        label.y = static_cast<int16_t>(label.y + label.height);
    }
}

// The form until "Да" (true) or ESC (false).
bool runForm() {
    // Each field shows and edits its entry text through a one-entry caption list.
    std::array<const char*, 3> captions = {entryTexts[0].data(), entryTexts[1].data(), entryTexts[2].data()};
    std::array<ui::MenuItem, ROWS> items{};
    for (std::size_t i = 0; i < captions.size(); ++i)
        items[i] = ui::MenuItem{ui::REAL_FIELD, 1, &captions[i], nullptr, nullptr};
    // The fourth row is the only one with a handler: choosing it returns DONE, which ends the menu
    // and makes runForm true.
    items[3] = ui::MenuItem{1, 1, YES_CAPTIONS.data(), nullptr, confirmEntry};
    ui::Menu menu;
    menu.cell = &entryForm.field;
    menu.items = items.data();
    menu.columns = 1;
    menu.rows = ROWS;
    menu.currentColumn = 1;
    menu.currentRow = 1;
    menu.highlightFill = ui::colourOf(bgi::LIGHTCYAN);
    menu.highlightText = ui::colourOf(bgi::BLACK);
    menu.helpPanel = &ui::hintLine;
    return ui::runMenu(menu) == ui::MenuOutcome::DONE;
}

void showVerdict(std::size_t lineCount, const char* const* lines) {
    ui::drawTextPanel(entryForm.verdict, static_cast<int16_t>(lineCount), lines);
}

}  // namespace

int16_t requiredManualCount = REQUIRED_MANUAL_COUNT;
int16_t confirmedManualCount = 0;
std::array<EntryText, 3> entryTexts = {START_TEXT, START_TEXT, START_TEXT};
EntryForm entryForm{};

void computeEntryForm() {
    const ui::ScreenMetrics& m = ui::screen;
    using namespace bgi;
    EntryForm& f = entryForm;
    // Later panels are cut out of earlier ones, so the order counts. On a 640 by 480 screen the
    // title is 320 wide from 160; the label takes 240 of that and the field the remaining 80 from
    // 400, so the two columns meet whatever the division rounds off.
    f.title = ui::rolePanel(m.width / 4, m.width / 2, m.height / 4, m.height / 10, LIGHTCYAN, LIGHTGRAY, BLACK);
    const ui::Panel& t = f.title;
    f.label = ui::rolePanel(t.x, t.width * 3 / 4, t.y + t.height, t.height * 2 / 3, LIGHTCYAN, LIGHTGRAY, BLACK);
    const ui::Panel& l = f.label;
    f.field = ui::rolePanel(l.x + l.width, t.width - l.width, l.y, l.height, LIGHTCYAN, LIGHTGRAY, BLACK);
    f.verdict = ui::rolePanel(t.x / 2, t.width * 3 / 2, t.y, t.height * 2, LIGHTGRAY, LIGHTRED, YELLOW);
    f.frame = ui::dialogFrame();
}

bool gradeParameters(const ProcessingResult& fitted, double typedFrequency, double typedRatio,
                     double typedPhaseDifference) {
    const double tolerance = GRADING_TOLERANCE;
    const double frequency = fitted.frequency;
    const double ratio = fitted.amplitudeRatio;
    // The error is taken relative to the fitted value, which must be positive: against a fitted
    // 100 a typed 91 gives 0.09 and passes, while 88 gives 0.12 and fails.
    if (std::fabs(frequency - typedFrequency) / frequency > tolerance) return false;
    if (std::fabs(ratio - typedRatio) / ratio > tolerance) return false;
    // The bound is 18 degrees of plain difference: 30 against a fitted 45 passes, 60 against a
    // fitted 20 fails.
    return !(std::fabs(static_cast<double>(fitted.phaseDifference) - typedPhaseDifference) > 180.0 * tolerance);
}

void enterAndGradeParameters() {
    computeEntryForm();
    ui::flushKeys();
    drawForm();
    // ESC: nothing graded or counted; the form stays until the main screen is drawn again.
    if (!runForm()) return;

    const double typedFrequency = ui::readTypedNumber(entryTexts[0].data());
    const double typedRatio = ui::readTypedNumber(entryTexts[1].data());
    const double typedPhaseDifference = ui::readTypedNumber(entryTexts[2].data());
    // A failed fit ends the entry with the count unchanged; fitKeptExperiment has already shown
    // its warning by then.
    const std::optional<ProcessingResult> fit = fitKeptExperiment();
    if (!fit) return;
    const ProcessingResult& fitted = *fit;

    if (!gradeParameters(fitted, typedFrequency, typedRatio, typedPhaseDifference)) {
        showVerdict(WRONG_LINES.size(), WRONG_LINES.data());
        // The verdict stays until a key. Ctrl+F5 here makes the count equal to the required one,
        // so that the next checkAutomaticAllowed lets the automatic path through.
        if (bios::bioskey(0) == bios::KEY_CTRL_F5) confirmedManualCount = requiredManualCount;
        ui::flushKeys();
        return;
    }
    showVerdict(RIGHT_LINES.size(), RIGHT_LINES.data());
    // Counted before the results are shown, so a student who then refuses the recording keeps the
    // correct grading.
    confirmedManualCount = static_cast<int16_t>(confirmedManualCount + 1);
    if (showProcessingResults(fitted) == bios::KEY_ESC) return;
    recordResult(fitted.amplitudeRatio, fitted.frequency, fitted.phaseDifference);
}

void resetParameterEntry() {
    requiredManualCount = REQUIRED_MANUAL_COUNT;
    confirmedManualCount = 0;
    entryTexts = {START_TEXT, START_TEXT, START_TEXT};
    entryForm = EntryForm{};
}

}  // namespace processing
