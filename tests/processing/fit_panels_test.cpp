// The warning panel of a failed fit and the panel of the fitted values, on a VGA screen.
#include "processing/fit_panels.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "experiment/signals.h"
#include "platform/cp866.h"
#include "processing/sine_fit.h"
#include "experiment/kept_experiment.h"
#include "ui/ui_fixture.h"

namespace {

// Scan code 1E in the high byte and the letter a (61 hex) in the low byte. The results panel has
// to ignore this key, while the failure panel closes on it.
constexpr uint16_t KEY_A = 0x1E61;

// Each panel test paints a pattern under the panel first, runs the panel with keys queued
// beforehand, then compares the text log and the pixels. The keys must be queued before the call,
// because the panel takes them while it runs.
class FitPanelsTest : public uitest::UiTest {
protected:
    // The last count texts drawn, as UTF-8.
    static std::vector<std::string> lastTexts(std::size_t count) {
        const auto& log = headless::textLog();
        std::vector<std::string> texts;
        // A log shorter than count is taken from its start. The unsigned subtraction would
        // otherwise wrap to a huge index and yield no texts, hiding what was really drawn.
        for (std::size_t i = log.size() >= count ? log.size() - count : 0; i < log.size(); ++i)
            texts.push_back(cp866::toUtf8(log[i].text));
        return texts;
    }

    // Paints the area under the panel and its frame; after it closes every pixel must be back.
    static ui::Bounds paintUnder(const ui::Panel& panel) {
        // Four pixels of margin on each side, with both ends inclusive. The results panel at (79,
        // 239), 479 by 191, gives columns 75..562 and rows 235..434.
        const ui::Bounds b{static_cast<int16_t>(panel.x - 4), static_cast<int16_t>(panel.y - 4),
                           static_cast<int16_t>(panel.x + panel.width + 4),
                           static_cast<int16_t>(panel.y + panel.height + 4)};
        paintPattern(b.left, b.top, b.right, b.bottom);
        return b;
    }
    static void expectRestored(const ui::Bounds& b) {
        // ASSERT_EQ leaves only this helper, so a damaged area is reported by its first wrong
        // pixel and the calling test goes on.
        for (int y = b.top; y <= b.bottom; ++y)
            for (int x = b.left; x <= b.right; ++x)
                ASSERT_EQ(headless::pixel(x, y), patternColour(x, y)) << x << "," << y;
    }

    // The last three values agree with the first six: 1.790392 / 0.495577 = 3.61274, the mean of
    // the two frequencies is 198.9914, and -20.2479 + 0.3758 = -19.8721. They are stored, not
    // computed, so changing one field leaves the others as they are.
    static processing::ProcessingResult modelLike() {
        processing::ProcessingResult r;
        r.inputAmplitude = 0.495577f;
        r.inputFrequency = 199.0478f;
        r.inputPhase = -0.3758f;
        r.outputAmplitude = 1.790392f;
        r.outputFrequency = 198.935f;
        r.outputPhase = -20.2479f;
        r.amplitudeRatio = 3.61274f;
        r.frequency = 198.9914f;
        r.phaseDifference = -19.8721f;
        return r;
    }
};

TEST_F(FitPanelsTest, ResultsPanelShowsTheSeventeenLinesUntilEnterOrEsc) {
    processing::computeFitPanels();
    const ui::Panel panel = processing::fitPanels.results;
    EXPECT_EQ(panel.x, 79);
    EXPECT_EQ(panel.width, 479);
    EXPECT_EQ(panel.y, 239);
    EXPECT_EQ(panel.height, 191);
    // Painted once for both closing keys: the second pass starts from what the first one put back.
    const ui::Bounds under = paintUnder(panel);

    for (uint16_t closing : {bios::KEY_ENTER, bios::KEY_ESC}) {
        SCOPED_TRACE(closing);
        headless::clearLogs();
        // The letter and the space come first, so a panel that closed on either of them would
        // return the wrong key.
        headless::pushKeys({KEY_A, bios::KEY_SPACE, closing});
        // Zero matches neither closing key, so a call cut short before the assignment fails the
        // comparison below.
        int16_t key = 0;
        EXPECT_FALSE(tests::runUntilScriptEnds([&] { key = processing::showProcessingResults(modelLike()); }));
        EXPECT_EQ(key, static_cast<int16_t>(closing));

        const std::vector<std::string> expected = {
            "ПАРАМЕТРЫ: ",
            " ",
            "Входной сигнал:          Выходной сигнал: ",
            "Частота   :     199 герц       Частота   :    199 герц",
            "Амплитуда :   0.496 вольт      Амплитуда :  1.790 вольт",
            "Фаза      :   -0.38 град       Фаза      :  -20.25 град",
            " ",
            "ИТОГОВЫЕ ЗНАЧЕНИЯ ПАРАМЕТРОВ: ",
            " ",
            // Written from position 20, right after the colon; the texts end after the value.
            "Частота            :    199 герц",
            "Отношение амплитуд                  ",
            "   выход/вход      :  3.613     ",
            "Разность фаз                        ",
            "   выход-вход      : -19.87 град",
            " ",
            "<ENTER> - записать результаты.",
            "<ESC> - отказ от записи.      ",
        };
        EXPECT_EQ(lastTexts(expected.size()), expected);
        // The panel's caption and then its lines, centred in steps of height/18.
        const auto& log = headless::textLog();
        // Guards the fixed indices up to 17 that follow.
        ASSERT_EQ(log.size(), expected.size() + 1);
        EXPECT_EQ(log[0].text, " ");
        EXPECT_EQ(log[1].x, panel.x + panel.width / 2);
        EXPECT_EQ(log[1].y, panel.y + panel.height / 18);
        // Multiplied before dividing: 17 * 191 / 18 is 180, which puts the last line at row 419.
        // Seventeen steps of the rounded 191 / 18 = 10 would end at 409.
        EXPECT_EQ(log[17].y, panel.y + 17 * panel.height / 18);
        EXPECT_EQ(log[1].colour, bgi::BLACK);
        expectRestored(under);
    }
}

// A value wider than its field shows as '*' over the field's width; the lines keep their layout.
TEST_F(FitPanelsTest, AValueTooWideForItsFieldShowsAsStars) {
    using R = processing::ProcessingResult;
    struct Case {
        const char* name;
        // A lambda without captures converts to this plain function pointer; it changes a single
        // field of the model result.
        void (*set)(R&);
        std::size_t line;  // 0-based among the 17
        const char* text;
    };
    // The two columns differ in width: the input frequency has seven places and the output
    // frequency six, so 9999999 still fits on the left while 1234567 turns to stars on the right.
    // Sign, point and decimals count too: -999.99 fills seven places exactly, and -1000.00 needs
    // eight.
    const std::vector<Case> cases = {
        {"input frequency", [](R& r) { r.inputFrequency = 12345678.0f; }, 3,
         "Частота   : ******* герц       Частота   :    199 герц"},
        {"input frequency at its width", [](R& r) { r.inputFrequency = 9999999.0f; }, 3,
         "Частота   : 9999999 герц       Частота   :    199 герц"},
        {"output frequency", [](R& r) { r.outputFrequency = 1234567.0f; }, 3,
         "Частота   :     199 герц       Частота   : ****** герц"},
        {"output amplitude", [](R& r) { r.outputAmplitude = 1234.5f; }, 4,
         "Амплитуда :   0.496 вольт      Амплитуда : ****** вольт"},
        {"input phase", [](R& r) { r.inputPhase = -1000.0f; }, 5,
         "Фаза      : ******* град       Фаза      :  -20.25 град"},
        {"output phase at its width", [](R& r) { r.outputPhase = -999.99f; }, 5,
         "Фаза      :   -0.38 град       Фаза      : -999.99 град"},
        {"mean frequency", [](R& r) { r.frequency = 3.0e38f; }, 9, "Частота            :******* герц"},
        {"ratio", [](R& r) { r.amplitudeRatio = 12345.678f; }, 11, "   выход/вход      :*******     "},
        {"phase difference", [](R& r) { r.phaseDifference = -1234.5f; }, 13, "   выход-вход      :******* град"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headless::clearLogs();
        // A fresh copy for each case keeps the previous case's wide value out of this one, so the
        // other half of a shared row must still show its normal number.
        R r = modelLike();
        c.set(r);
        headless::pushKeys({bios::KEY_ESC});
        processing::showProcessingResults(r);
        const std::vector<std::string> lines = lastTexts(17);
        ASSERT_EQ(lines.size(), 17u);
        EXPECT_EQ(lines[c.line], c.text);
    }
}

TEST_F(FitPanelsTest, FailurePanelWaitsForAnyKeyAndPutsTheScreenBack) {
    processing::computeFitPanels();
    const ui::Panel panel = processing::fitPanels.failure;
    EXPECT_EQ(panel.x, 106);
    EXPECT_EQ(panel.width, 426);
    EXPECT_EQ(panel.y, 239);
    EXPECT_EQ(panel.height, 79);
    const ui::Bounds under = paintUnder(panel);

    // The flat signals of a fresh SignalSet cannot be fitted.
    headless::pushKeys({KEY_A});
    // Starts out holding a value, so finding it empty afterwards proves that the fit returned
    // nothing and not merely that the assignment was never reached.
    std::optional<processing::ProcessingResult> result = processing::ProcessingResult{};
    EXPECT_FALSE(tests::runUntilScriptEnds([&] { result = processing::fitKeptExperiment(); }));
    EXPECT_FALSE(result.has_value());
    const std::vector<std::string> expected = {
        "В Н И М А Н И Е !!!",
        " ",
        "Есть веpоятность, что эксперимент некоppектен!!!",
        "Обpаботка НЕВОЗМОЖНА!!!",
        "Пpоведите измеpения повтоpно.",
        " ",
        "Для продолжения нажмите любую клавишу.",
    };
    EXPECT_EQ(lastTexts(expected.size()), expected);
    // Seven lines in steps of height/8, the first at 239 + 79 / 8 = 248. The index counts from the
    // start of the log, so any text drawn earlier in the test would shift it.
    EXPECT_EQ(headless::textLog()[1].y, panel.y + panel.height / 8);
    expectRestored(under);
}

// The kept experiment is fitted as the circuit kind says, without a panel.
TEST_F(FitPanelsTest, TheKeptExperimentIsFittedAsItsCircuitKindSays) {
    // Time is in milliseconds, hence the division by 1000; one period at 232.2 Hz lasts about 4.3
    // ms.
    const auto angle = [](float ms) { return processing::TWO_PI * 232.2 * ms / 1000.0; };
    tests::keepSignals([&](float ms) { return static_cast<float>(0.5 * std::sin(angle(ms))); },
                       [&](float ms) { return static_cast<float>(2.0 * std::sin(angle(ms) - 0.5)); },
                       experiment::CircuitKind::PARALLEL);
    const experiment::SignalSet& s = experiment::signalSet;
    // The expected values come from a direct fit of the same stored samples, not from 2.0 / 0.5 =
    // 4, since a parallel circuit is judged by the ratio of the currents and not of the voltages.
    const std::optional<processing::ProcessingResult> expected =
        processing::fitSignalPair(s.time, s.input, s.output, experiment::CircuitKind::PARALLEL);
    ASSERT_TRUE(expected.has_value());

    const std::optional<processing::ProcessingResult> r = processing::fitKeptExperiment();
    ASSERT_TRUE(r.has_value());
    // Compared without tolerance: both results come from the same samples and circuit kind, so
    // even a small difference would mean that the kept experiment was fitted in another way.
    EXPECT_EQ(r->amplitudeRatio, expected->amplitudeRatio);
    EXPECT_EQ(r->phaseDifference, expected->phaseDifference);
    EXPECT_TRUE(headless::textLog().empty());
}

}  // namespace
