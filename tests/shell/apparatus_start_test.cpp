// The main menu in Apparatus mode: the link start before it, its failure and the switch to Simulation.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "backends/headless/harness.h"
#include "link/operating_mode.h"
#include "platform/bios.h"
#include "platform/graphics.h"
#include "shell_fixture.h"
#include "support/temporary_directory.h"
#include "ui/screen.h"

namespace {

using shell_test::Outcome;
using shell_test::runScenario;
using shell_test::Script;

// Each test runs in a directory of its own, holding the BEGIN.CFG it writes.
class ApparatusStart : public shell_test::ShellTest {
protected:
    std::optional<tests::TemporaryDirectory> temporary;

    void SetUp() override {
        shell_test::ShellTest::SetUp();
        apparatus::setOperatingMode(apparatus::OperatingMode::APPARATUS);
        temporary.emplace("shell_link");
    }

    void TearDown() override {
        temporary.reset();
        shell_test::ShellTest::TearDown();
    }

    static void writeConfig(const char* text) {
        std::FILE* file = std::fopen("BEGIN.CFG", "w");
        ASSERT_NE(file, nullptr);
        std::fputs(text, file);
        std::fclose(file);
    }
};

TEST_F(ApparatusStart, FailedLinkReturnsToTheTitleAndEveryPassRetries) {
    writeConfig("/nonexistent/serial-device\n9600\n0\n");
    Script script;
    script.opening();
    // A key after the failure lines; ENTER on the title runs the opening again, whose greeting is
    // now in the large size because the text font stayed the default font.
    script.keys({bios::KEY_SPACE});
    script.title(bios::KEY_ENTER);
    script.opening();
    script.keys({bios::KEY_SPACE});
    script.title(bios::KEY_ESC);
    const Outcome outcome = runScenario();
    ASSERT_TRUE(outcome.returned);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(headless::findText("Ждите !!!").size(), 2u);
    EXPECT_EQ(headless::findText("Сбой в pаботе - не устанавливается связь.").size(), 2u);
    EXPECT_TRUE(headless::findText("Экспеpимент").empty());
    const auto welcome = headless::findText("WELCOME !");
    ASSERT_EQ(welcome.size(), 4u);
    EXPECT_EQ(welcome[0].size, 4);
    EXPECT_EQ(welcome[2].size, 8);
    EXPECT_EQ(ui::screen.textFont, bgi::DEFAULT_FONT);
    EXPECT_EQ(apparatus::operatingMode, apparatus::OperatingMode::APPARATUS);
}

TEST_F(ApparatusStart, ConfigurationThatSwitchesToSimulationOpensTheMenu) {
    writeConfig("3F8\n9600\n1\n");
    Script script;
    script.opening();
    // Leave the menu, and from the title back to a second main menu without a link start.
    script.keys({bios::KEY_ESC, bios::KEY_ESC});
    script.title(bios::KEY_ENTER);
    script.opening();
    const Outcome outcome = runScenario();
    ASSERT_FALSE(outcome.returned);
    EXPECT_EQ(apparatus::operatingMode, apparatus::OperatingMode::SIMULATION);
    EXPECT_EQ(headless::findText("Ждите !!!").size(), 1u);
    EXPECT_EQ(headless::findText("Изучение ").size(), 4u);
}

}  // namespace
