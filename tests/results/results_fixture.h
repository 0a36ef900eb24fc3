// What the results-file tests compare: a file's bytes, the lines the writer gives for a table,
// and the unprivileged user that a test running as root turns into.
#pragma once

#include <sys/types.h>

#include "support/file_contents.h"
#include "written_lines.h"

namespace results_test {

inline constexpr uid_t NOBODY = 65534;

// The tests' one whole-file reader (tests/support) and one writer's image of a table.
using tests::contentOf;
using tests::writtenLines;

}  // namespace results_test
