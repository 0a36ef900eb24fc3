// The link fixture with the configuration back at its start state.
#pragma once

#include "link/link_fixture.h"
#include "shell/config.h"

namespace shell_test {

class LinkTest : public linktest::LinkTest {
protected:
    void SetUp() override {
        linktest::LinkTest::SetUp();
        shell::resetConfig();
        // The lab's file of a test lives in its temporary folder, and is there only when written.
        shell::systemConfigPath = LAB_CONFIG;
    }

    static constexpr const char* LAB_CONFIG = "etc-resonance/BEGIN.CFG";
};

}  // namespace shell_test
