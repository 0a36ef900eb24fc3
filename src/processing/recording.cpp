// Recording a result under a chain number.
#include "processing/recording.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

#include "experiment/signals.h"
#include "link/operating_mode.h"
#include "platform/bios.h"
#include "platform/cp866.h"
#include "platform/graphics.h"
#include "results/results_table.h"
#include "ui/key_wait.h"
#include "ui/screen.h"

namespace processing {

namespace {

// Stores a fitted result in the results table under a chain number and then marks the experiment
// as used up. recordResult first turns away when the table is full, then asks whether the chain is
// the previous one or a new one, shows the number, appends the result and waits for a key. Each
// refusal returns KEY_ESC before anything is appended, so the experiment can still be recorded
// later. The panels are computed at the start of each call and must be ready before showStored or
// refuse uses them.
constexpr auto CAPTION = " "_cp866;
constexpr auto BLANK = " "_cp866;

constexpr auto QUESTION_1 = "Для записи результатов обработки"_cp866;
constexpr auto QUESTION_2 = "нажмите одну из клавиш:"_cp866;
constexpr auto QUESTION_4 = "<HOME> - если эксперимент проводился      "_cp866;
constexpr auto QUESTION_5 = "         с той же цепочкой, что и предыдущий."_cp866;
constexpr auto QUESTION_6 = "<END> - если эксперимент проводился       "_cp866;
constexpr auto QUESTION_7 = "         с новой цепочкой.                "_cp866;
constexpr auto QUESTION_8 = "<ESC> - отказ от записи.                  "_cp866;
const std::array<const char*, 8> QUESTION_LINES = {QUESTION_1, QUESTION_2, BLANK,      QUESTION_4,
                                                   QUESTION_5, QUESTION_6, QUESTION_7, QUESTION_8};

constexpr auto STORED = "Результаты обработки занесены в память."_cp866;
constexpr auto NEW_CHAIN = "Исследуемой цепочке присвоен"_cp866;
constexpr auto SAME_CHAIN = "Исследуемая цепочка имеет"_cp866;
constexpr auto ANY_KEY = "Нажмите любую клавишу для продолжения."_cp866;

// The chain number is written into the line from position 18, two blanks after the words; a
// number too long for the line is cut at its end.
constexpr auto NUMBER_LINE = "порядковый номер      "_cp866;
constexpr std::size_t NUMBER_LINE_LENGTH = 22;
// From position 18 the 22-character line has four places left: "999." fits exactly, while "1000."
// would lose its full stop.
constexpr std::size_t NUMBER_AT = 18;
using NumberLine = std::array<char, NUMBER_LINE_LENGTH + 1>;
static_assert(NUMBER_LINE.size() == NUMBER_LINE_LENGTH);

constexpr auto FULL_1 = "Таблица результатов заполнена !!!"_cp866;
constexpr auto FULL_2 = "Результат не записан: сохраните результаты"_cp866;
constexpr auto FULL_3 = "в файл и удалите их в режиме анализа."_cp866;
const std::array<const char*, 5> FULL_LINES = {FULL_1, FULL_2, FULL_3, BLANK, ANY_KEY};

constexpr auto CHAINS_1 = "Номера цепочек исчерпаны: 999 - наибольший !!!"_cp866;
constexpr auto CHAINS_2 = "Результат не записан: запишите его с той же"_cp866;
constexpr auto CHAINS_3 = "цепочкой (HOME) или сохраните результаты"_cp866;
constexpr auto CHAINS_4 = "и перенумеруйте цепочки в режиме анализа."_cp866;
const std::array<const char*, 6> CHAINS_LINES = {CHAINS_1, CHAINS_2, CHAINS_3, CHAINS_4, BLANK, ANY_KEY};

NumberLine numberLine(int16_t chain) {
    NumberLine line{};
    std::memcpy(line.data(), NUMBER_LINE.c_str(), NUMBER_LINE_LENGTH);
    // Twelve places hold any int16_t with its full stop: "-32768." needs eight with the
    // terminator.
    std::array<char, 12> number{};
    std::snprintf(number.data(), number.size(), "%d.", chain);
    const std::size_t length = std::min(std::strlen(number.data()), NUMBER_LINE_LENGTH - NUMBER_AT);
    std::memcpy(line.data() + NUMBER_AT, number.data(), length);
    // Ends the line right after the number, dropping the leftover blanks: chain 7 gives "7.", two
    // characters, and the terminator goes to 20. At the full four characters it goes to 22, the
    // last place of NumberLine.
    line[NUMBER_AT + length] = '\0';
    return line;
}

void showStored(const char* chainText, int16_t chain) {
    const NumberLine number = numberLine(chain);
    const std::array<const char*, 6> lines = {STORED, BLANK, chainText, number.data(), BLANK, ANY_KEY};
    ui::drawTextPanel(recordingPanels.question, static_cast<int16_t>(lines.size()), lines.data());
}

// A result that cannot be stored: says why until a key, and nothing is stored.
template <std::size_t N>
int16_t refuse(const std::array<const char*, N>& lines) {
    // N comes from the array's type, so the line count cannot drift from the text.
    ui::showFramedTextUntilKey(recordingPanels.frame, recordingPanels.full, static_cast<int16_t>(N), lines.data());
    ui::flushKeys();
    return bios::KEY_ESC;
}

}  // namespace

RecordingPanels recordingPanels{};

void computeRecordingPanels() {
    const ui::ScreenMetrics& m = ui::screen;
    using namespace bgi;
    RecordingPanels& p = recordingPanels;
    p.question = ui::rolePanel(m.width / 6, m.width * 2 / 3, m.height * 2 / 3, m.height / 5, LIGHTGRAY, LIGHTGRAY,
                               BLACK, CAPTION);
    // In the place of the question, in the colours of the program's other warnings.
    p.full = ui::rolePanel(m.width / 6, m.width * 2 / 3, m.height * 2 / 3, m.height / 5, LIGHTGRAY, LIGHTRED, YELLOW);
    p.frame = ui::dialogFrame();
}

int16_t recordResult(float amplitudeRatio, float frequency, float phaseDifference) {
    // A reference, not a copy: lastChainNumber read further down is the value as it stands after
    // openNewChain.
    const results::ResultsTable& table = results::resultsTable;
    computeRecordingPanels();
    ui::flushKeys();
    // A result that cannot be stored must not use the experiment up.
    if (table.resultCount >= results::MAX_RESULTS) return refuse(FULL_LINES);

    ui::BorderFrame frame = recordingPanels.frame;
    ui::setBorderFromPanel(frame, recordingPanels.question);
    ui::SavedArea saved = ui::saveUnderBorder(frame);
    ui::drawBorder(frame);

    // Stays 0 when the table is empty: there is no previous chain to choose, so the question is
    // skipped and a new chain is opened. The 0 is also what the caller then gets back.
    int key = 0;
    if (table.resultCount != 0) {
        ui::drawTextPanel(recordingPanels.question, static_cast<int16_t>(QUESTION_LINES.size()), QUESTION_LINES.data());
        key = ui::readKeyAmong({bios::KEY_HOME, bios::KEY_END, bios::KEY_ESC});
        if (key == bios::KEY_ESC) {
            ui::restoreUnderBorder(frame, saved);
            return bios::KEY_ESC;
        }
    }
    if (key == bios::KEY_HOME) {
        showStored(SAME_CHAIN, table.lastChainNumber);
    } else if (const std::optional<int16_t> chain = results::openNewChain()) {
        showStored(NEW_CHAIN, *chain);
    } else {
        // The experiment stays unprocessed: it can still be recorded with the same chain.
        ui::restoreUnderBorder(frame, saved);
        return refuse(CHAINS_LINES);
    }

    // HOME is offered only when the table holds a result, so the index is valid: with 5 results it
    // reads number 4. It takes the chain of the last stored result, whatever lastChainNumber is.
    int16_t chain = key == bios::KEY_HOME ? results::resultAt(static_cast<int16_t>(table.resultCount - 1)).chainNumber
                                          : table.lastChainNumber;
    // A simulated experiment belongs to the model circuit that was current when it was simulated.
    if (apparatus::simulating()) {
        if (key == bios::KEY_HOME) chain = table.lastChainNumber;
        if (key == bios::KEY_END) chain = static_cast<int16_t>(table.lastChainNumber - 1);
    }
    // The frequency comes before the ratio here, the reverse of this method's own parameters. All
    // are float, so the compiler would not notice a swap.
    results::appendResult(chain, frequency, amplitudeRatio, phaseDifference);
    // Only after the append: the refusals above return earlier and leave the experiment waiting.
    experiment::useUpExperiment();

    // Keeps the message with the chain number on the screen until a key; the result is already
    // stored, so no key can undo it.
    bios::bioskey(0);
    ui::restoreUnderBorder(frame, saved);
    ui::flushKeys();
    return static_cast<int16_t>(key);
}

void resetRecording() { recordingPanels = RecordingPanels{}; }

}  // namespace processing
