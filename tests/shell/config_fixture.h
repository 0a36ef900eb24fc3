// The link fixture with the whole program, the configuration included, back at its start state.
#pragma once

#include "link/link_fixture.h"
#include "shell/program.h"

namespace shell_test {

class LinkTest : public linktest::LinkTest {
protected:
    void resetLayer() override { shell::resetProgram(); }
};

}  // namespace shell_test
