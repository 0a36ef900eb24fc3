// The link fixture with the whole program, the configuration included, back at its start state.
#pragma once

#include "link/link_fixture.h"
#include "shell/config.h"
#include "shell/program.h"

namespace shell_test {

class LinkTest : public linktest::LinkTest {
protected:
    void resetLayer() override { shell::resetProgram(); }
    void SetUp() override {
        linktest::LinkTest::SetUp();
        // The lab's file of a test lives in its temporary folder, and is there only when written.
        shell::systemConfigPath = LAB_CONFIG;
    }

    static constexpr const char* LAB_CONFIG = "etc-resonance/BEGIN.CFG";
};

}  // namespace shell_test
