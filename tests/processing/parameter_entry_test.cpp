// The graded manual entry: the bounds of the grading, the form as a student fills it in, the
// verdicts, the count of correct gradings and the recording that follows a correct one.
#include "processing/parameter_entry.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "processing/processing_fixture.h"

namespace {

using bios::KEY_DOWN;
using bios::KEY_ENTER;
using bios::KEY_ESC;
using bios::KEY_SPACE;
using processing::confirmedManualCount;
using results::resultsTable;

const char* RIGHT = "Отлично!!! Вы правильно определили параметры.";
const char* WRONG = "К сожалению, вы ошиблись в определении параметров.";
const char* FINAL_VALUES = "ИТОГОВЫЕ ЗНАЧЕНИЯ ПАРАМЕТРОВ: ";

class ParameterEntry : public proctest::ProcessingTest {
protected:
    // Keys that type the texts into the three fields (null: the field is left as it is) and
    // confirm with "Да".
    static void fillForm(const char* frequency, const char* ratio, const char* phase) {
        for (const char* text : {frequency, ratio, phase}) {
            if (text != nullptr) headless::typeText(text);
            headless::pushKey(KEY_DOWN);
        }
        headless::pushKey(KEY_ENTER);
    }
    static bool grade(std::initializer_list<uint16_t> after) {
        return runWithKeys(after, [] { processing::enterAndGradeParameters(); });
    }
    static std::string text(const char* format, float value) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, format, static_cast<double>(value));
        return buffer;
    }
};

TEST(GradeParameters, BoundsOfTheGrading) {
    struct Case {
        float frequency, ratio, phaseDifference;  // fitted
        double typedFrequency, typedRatio, typedPhaseDifference;
        bool right;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {200, 2, -170, 200, 2, -170, true},
        {200, 2, -170, 220, 2, -170, true},     // exactly 10 % away
        {200, 2, -170, 180, 2, -170, true},
        {200, 2, -170, 220.2, 2, -170, false},  // 10.1 %
        {200, 2, -170, 179.8, 2, -170, false},
        {200, 2, -170, 200, 2.2, -170, true},
        {200, 2, -170, 200, 2.202, -170, false},
        {200, 2, -170, 200, 1.798, -170, false},
        {200, 2, -170, 200, 2, -152, true},     // 18° away
        {200, 2, -170, 200, 2, -188, true},
        {200, 2, -170, 200, 2, -151.9, false},
        {200, 2, -170, 200, 2, 190, false},     // the same angle, but no wrapping
        {200, 2, 18, 200, 2, 0, true},          // the untouched field passes within ±18°
        {200, 2, -18, 200, 2, 0, true},
        {200, 2, 18.1f, 200, 2, 0, false},
        {200, 2, -170, 230, 2.5, 0, false},     // every value wrong
        {200, 2, -170, 230, 2, -170, false},    // only the frequency wrong
        {200, 2, -170, 200, 2.5, -170, false},  // only the ratio wrong
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frequency << " " << c.ratio << " " << c.phaseDifference << " typed "
                                          << c.typedFrequency << " " << c.typedRatio << " " << c.typedPhaseDifference);
        processing::ProcessingResult fitted;
        fitted.frequency = c.frequency;
        fitted.amplitudeRatio = c.ratio;
        fitted.phaseDifference = c.phaseDifference;
        EXPECT_EQ(processing::gradeParameters(fitted, c.typedFrequency, c.typedRatio, c.typedPhaseDifference), c.right);
    }
}

// The form filled in as a student does, on clean sines: the verdict, the count, and after a
// right one the fitted values shown and recorded (the program's values, not the typed ones).
TEST_F(ParameterEntry, TypedValuesGradedAgainstTheFit) {
    struct Case {
        const char* name;
        experiment::CircuitKind kind;
        double hz, outputAmplitude, q;
        const char* frequency;
        const char* ratio;  // "fitted": the fitted ratio as "%.3f"
        const char* phase;  // null: left at "0."
        bool right;
    };
    using experiment::CircuitKind::PARALLEL, experiment::CircuitKind::SERIES;
    const std::vector<Case> cases = {
        {"right", SERIES, 200, 1.0, 30, "200", "2", "-31", true},
        {"untouched phase within 18°", SERIES, 200, 1.0, 10, "198", "2.1", nullptr, true},
        {"untouched phase beyond 18°", SERIES, 200, 1.0, 30, "200", "2", nullptr, false},
        {"wrong frequency", SERIES, 200, 1.0, 30, "230", "2", "-31", false},
        {"words are no numbers", SERIES, 200, 1.0, 30, "nan", "nan", "nan", false},
        {"decimal commas", SERIES, 200, 0.25, 30, "199,5", "0,5", "-30,5", true},
        {"a decimal comma in every field", SERIES, 200, 1.0, 30, "200,0", "1,85", "-31,5", true},
        {"only the first comma counts", SERIES, 200, 1.0, 30, "20,0,5", "2", "-31", false},
        {"parallel: the ratio of the currents", PARALLEL, 232.2, 1.0, 100, "232", "fitted", "-12", true},
        {"parallel: the ratio of the voltages", PARALLEL, 232.2, 1.0, 100, "232", "2", "-12", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh();
        keepSines(c.hz, c.outputAmplitude, c.q, c.kind);
        const processing::ProcessingResult r = fitted();
        const std::string ratio = std::string(c.ratio) == "fitted" ? text("%.3f", r.amplitudeRatio) : c.ratio;
        headless::clearLogs();
        fillForm(c.frequency, ratio.c_str(), c.phase);
        // A right grading: ENTER records at the results panel, the first record takes any key.
        ASSERT_TRUE(c.right ? grade({KEY_ENTER, KEY_SPACE}) : grade({KEY_SPACE}));

        // A field with a decimal comma shows what was typed.
        const char* typed[] = {c.frequency, ratio.c_str(), c.phase};
        for (std::size_t i = 0; i < 3; ++i)
            if (typed[i] != nullptr && std::strchr(typed[i], ',') != nullptr) {
                EXPECT_STREQ(processing::entryTexts[i].data(), typed[i]);
            }
        EXPECT_EQ(count(RIGHT), c.right ? 1u : 0u);
        EXPECT_EQ(count(WRONG), c.right ? 0u : 1u);
        EXPECT_EQ(confirmedManualCount, c.right ? 1 : 0);
        EXPECT_EQ(count(FINAL_VALUES), c.right ? 1u : 0u);
        EXPECT_EQ(resultsTable.resultCount, c.right ? 1 : 0);
        EXPECT_EQ(experiment::signalSet.freshData, c.right ? 0 : 1);
        if (c.right) {
            EXPECT_EQ(resultsTable.frequency[0], r.frequency);
            EXPECT_EQ(resultsTable.amplitudeRatio[0], r.amplitudeRatio);
            EXPECT_EQ(resultsTable.phaseDifference[0], r.phaseDifference);
        }
    }
}

// The key that opens the automatic path works on the wrong verdict; any other key does not.
TEST_F(ParameterEntry, TheWrongVerdictTakesAnyKey) {
    processing::requiredManualCount = 3;
    for (uint16_t key : {KEY_SPACE, bios::KEY_CTRL_F5}) {
        SCOPED_TRACE(key);
        keepSines(200, 1.0, 30);
        fillForm("100", nullptr, nullptr);
        ASSERT_TRUE(grade({key}));
        EXPECT_EQ(confirmedManualCount, key == bios::KEY_CTRL_F5 ? 3 : 0);
        EXPECT_EQ(headless::scriptKeysLeft(), 0u);
    }
}

TEST_F(ParameterEntry, EscInTheFormGradesNothing) {
    keepSines(200, 1.0, 30);
    headless::typeText("200");
    ASSERT_TRUE(grade({KEY_ENTER, KEY_ESC}));
    EXPECT_EQ(count(RIGHT) + count(WRONG), 0u);
    EXPECT_EQ(confirmedManualCount, 0);
    EXPECT_EQ(experiment::signalSet.freshData, 1);
    EXPECT_STREQ(processing::entryTexts[0].data(), "200");  // what was typed stays
}

// After a right grading and ESC at the results panel the count has grown, nothing is recorded,
// and the next form shows what was typed in the first.
TEST_F(ParameterEntry, DeclinedRecordingKeepsTheCountAndTheTypedTexts) {
    keepSines(200, 1.0, 30);
    fillForm("199.5", "2.02", "-31.2");
    ASSERT_TRUE(grade({KEY_ESC}));
    EXPECT_EQ(count(RIGHT), 1u);
    EXPECT_EQ(confirmedManualCount, 1);
    EXPECT_EQ(resultsTable.resultCount, 0);
    EXPECT_EQ(experiment::signalSet.freshData, 1);

    headless::clearLogs();
    EXPECT_FALSE(grade({}));  // the script ends in the second form
    for (const char* typed : {"199.5", "2.02", "-31.2"}) EXPECT_EQ(count(typed), 1u) << typed;
}

TEST_F(ParameterEntry, FormLayout) {
    keepSines(200, 1.0, 30);
    EXPECT_FALSE(grade({}));
    const processing::EntryForm& f = processing::entryForm;
    EXPECT_EQ(f.title.x, 159);
    EXPECT_EQ(f.title.width, 319);
    EXPECT_EQ(f.title.y, 119);
    EXPECT_EQ(f.title.height, 47);
    EXPECT_EQ(f.label.height, 31);
    EXPECT_EQ(f.field.x, f.label.x + f.label.width);
    EXPECT_EQ(f.verdict.x, 79);
    EXPECT_EQ(f.verdict.width, 478);
    // The labels of each row beside its field, the untouched fields showing "0.".
    for (int row = 0; row < 4; ++row) {
        const int16_t labelY = static_cast<int16_t>(f.label.y + row * f.label.height);
        const char* first[] = {"Частота сигналов  f,  ", "Относительная амплитуда", "Разность фаз,    град. ",
                               "Ввести данные в память "};
        const auto drawn = headless::findText(first[row]);
        ASSERT_EQ(drawn.size(), 1u) << row;
        EXPECT_EQ(drawn[0].y, labelY + f.label.height / 3);
    }
    EXPECT_EQ(count("0.     "), 3u);
    EXPECT_EQ(count("  Да  "), 1u);
}

}  // namespace
