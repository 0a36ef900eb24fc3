// The name of the program that runs, for its terminal lines.
#include "platform/program_name.h"

namespace platform {
namespace {

const char* name = "resonance";

}  // namespace

const char* programName() { return name; }
void setProgramName(const char* programName) {
    if (programName != nullptr && *programName != '\0') name = programName;
}

}  // namespace platform
