// The whole program in Apparatus mode against the unit model behind the headless serial line.
#include "shell/apparatus_fixture.h"
#include "shell/main_menu.h"

namespace {

// A unit that is switched off at the first link start and on at the next.
class LateUnit : public linktest::UnitPeer {
public:
    int opens = 0;
    bool open(const std::string& device, long baud) override {
        unit::Settings settings;
        settings.fault = ++opens == 1 ? unit::Fault::silent : unit::Fault::none;
        configure(settings);
        return UnitPeer::open(device, baud);
    }
};

// Each pass of the program's outer loop enters the main menu once; the title screens between
// the passes are the shell's own business.
class ApparatusProgram : public shell_test::ApparatusShellTest<LateUnit> {
protected:
    ApparatusProgram() : ApparatusShellTest("// the unit\n3F8\n57600\n0\n") {}

    // One pass through the main menu: its result, or -1 when the script ended inside the menu.
    static int pass() {
        int result = -1;
        tests::runUntilScriptEnds([&result] { result = shell::runMainMenu(); });
        return result;
    }
};

TEST_F(ApparatusProgram, AFailedLinkLeavesTheMenuClosedAndTheNextPassConnects) {
    // The key for the failure lines comes after the handshake's 11 seconds, so that it is not
    // emptied out of the buffer with the keys typed ahead.
    headless::pushKeyAt(15'000'000, bios::KEY_SPACE);
    EXPECT_EQ(pass(), 1);
    EXPECT_EQ(headless::findText("Сбой в pаботе - не устанавливается связь.").size(), 1u);
    EXPECT_TRUE(headless::findText("Изучение ").empty());

    EXPECT_EQ(pass(), -1);  // the script ends in the open main menu
    EXPECT_EQ(unitPeer.opens, 2);
    EXPECT_EQ(headless::findText("Ждите !!!").size(), 2u);
    EXPECT_EQ(headless::findText("Сбой в pаботе - не устанавливается связь.").size(), 1u);
    EXPECT_EQ(unitPeer.unit.handshakes, 1);
    EXPECT_EQ(unitPeer.unit.inquiries, 1);
    EXPECT_FALSE(headless::findText("Изучение ").empty());
    EXPECT_EQ(apparatus::operatingMode, apparatus::OperatingMode::APPARATUS);
}

TEST_F(ApparatusProgram, ModeOneSwitchesToSimulationForTheRestOfTheRun) {
    std::ofstream("BEGIN.CFG") << "3F8\n57600\n1\n";
    EXPECT_EQ(pass(), -1);
    std::filesystem::remove("BEGIN.CFG");
    EXPECT_EQ(pass(), -1);
    EXPECT_EQ(apparatus::operatingMode, apparatus::OperatingMode::SIMULATION);
    // One link start only, the file not read again (no warning that it is missing), the port
    // never opened.
    EXPECT_EQ(headless::findText("Ждите !!!").size(), 1u);
    EXPECT_TRUE(headless::findText("Отсутствует файл BEGIN.CFG. Будьте внимательны!").empty());
    EXPECT_EQ(headless::findText("Изучение ").size(), 4u);
    EXPECT_EQ(unitPeer.opens, 0);
    EXPECT_TRUE(headless::serialSentBytes().empty());
}

// The same through the whole program: the failure lines, the title screen, the opening screens
// again and the second link start, which connects.
TEST_F(ApparatusProgram, TheProgramGoesBackToTheTitleAndConnectsAtTheNextPass) {
    const auto at = [](double seconds, uint16_t code) {
        headless::pushKeyAt(static_cast<uint64_t>(seconds * 1e6), code);
    };
    const auto opening = [&](double fromS) {
        at(fromS + 1.0, bios::KEY_ENTER);
        headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER});
        at(fromS + 20.0, bios::KEY_ENTER);  // the title, during its melody
    };
    opening(0.0);
    // The handshake takes 11 s from about 20 s on; the failure lines take the next key.
    headless::pushKeys({bios::KEY_SPACE});
    at(51.0, bios::KEY_ENTER);  // the title after the failure
    opening(51.0);
    const shell_test::Outcome outcome = shell_test::runScenario();
    EXPECT_FALSE(outcome.returned);  // the script ends in the main menu
    EXPECT_EQ(unitPeer.opens, 2);
    EXPECT_EQ(headless::findText("Сбой в pаботе - не устанавливается связь.").size(), 1u);
    EXPECT_EQ(headless::findText("WELCOME !").size(), 4u);
    EXPECT_EQ(unitPeer.unit.handshakes, 1);
    EXPECT_EQ(headless::findText("Изучение ").size(), 2u);
}

class ReplugProgram : public shell_test::ApparatusShellTest<linktest::UnitPeer> {
protected:
    ReplugProgram() : ApparatusShellTest("3F8\n57600\n0\n") {}
    static int pass() {
        int result = -1;
        tests::runUntilScriptEnds([&result] { result = shell::runMainMenu(); });
        return result;
    }
};

// From the main menu, at a moment of virtual time: Experiment, the circuit kind, the frequency.
void measureAt(double seconds) {
    shell_test::keyAt(seconds, bios::KEY_ENTER);
    headless::pushKeys({bios::KEY_ENTER, bios::KEY_ENTER});
}

// The unit's cable pulled out between two measurements: the next one says what to do while it is
// not back, and once it is plugged in again the one after that measures, all from the same main
// menu, without the title screens and the link start in between.
TEST_F(ReplugProgram, AReplugedUnitMeasuresAgainFromTheSameMenu) {
    measureAt(0.0);
    headless::pushKey(bios::KEY_ENTER);  // kept
    headless::hangUpSerialLine(3'000'000);
    measureAt(5.0);
    headless::pushKey(bios::KEY_ENTER);  // the notice
    headless::replugSerialLine(12'000'000);
    measureAt(15.0);
    headless::pushKey(bios::KEY_ENTER);  // kept
    EXPECT_EQ(pass(), -1);               // the script ends in the open main menu
    EXPECT_EQ(headless::findText("Устанавливается связь компьютеpа с установкой.").size(), 1u);
    EXPECT_EQ(headless::findText("Нет связи с установкой.").size(), 1u);
    EXPECT_EQ(headless::findText("Подключите ее и повторите опыт.").size(), 1u);
    EXPECT_TRUE(headless::findText("Установка не отвечает.").empty());
    EXPECT_EQ(unitPeer.unit.handshakes, 2);
    EXPECT_EQ(unitPeer.unit.blocks, 2);
    EXPECT_EQ(headless::serialOpenCount(), 2);
    EXPECT_EQ(experiment::signalSet.experimentCount, 2);
}

}  // namespace
