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
    }
};

}  // namespace shell_test
