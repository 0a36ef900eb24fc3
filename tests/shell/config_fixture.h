// The link fixture on a VGA screen with the whole program, the configuration included, back at
// its start state.
#pragma once

#include "link/link_fixture.h"
#include "shell/config.h"
#include "ui/ui_fixture.h"

namespace shell_test {

class LinkTest : public linktest::LinkTestOn<uitest::UiTest> {
protected:
    void SetUp() override {
        LinkTestOn::SetUp();
        // The lab's file of a test lives in its temporary folder, and is there only when written.
        shell::systemConfigPath = LAB_CONFIG;
    }

    static constexpr const char* LAB_CONFIG = "etc-resonance/BEGIN.CFG";
};

}  // namespace shell_test
