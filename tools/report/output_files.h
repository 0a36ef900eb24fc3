// Outputs that are whole or absent: each is written to a hidden temporary file in its folder,
// and only when every one of them has been written are they renamed over their names.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace report {

struct PendingOutput {
    std::string target;
    std::string temporary;
};

// The temporaries of one run; those not yet renamed are removed when it ends.
struct OutputBatch {
    std::vector<PendingOutput> files;
    std::string failure;  // "NAME: reason" of the first failure
    OutputBatch() = default;
    OutputBatch(const OutputBatch&) = delete;
    OutputBatch& operator=(const OutputBatch&) = delete;
    ~OutputBatch();
};

// Writes target's temporary through a stream; write says whether everything went well. The
// stream is flushed, synced and closed here. False (and failure set) on any error.
bool writeOutput(OutputBatch& batch, const std::string& target, const std::function<bool(std::FILE*)>& write);
// The same for writers that want a file name; they write the temporary of that name.
bool writeOutputByName(OutputBatch& batch, const std::string& target, const std::function<bool(const char*)>& write);

// Renames every temporary over its target; false (and failure set) when a rename fails, the
// temporaries not yet renamed then removed.
bool commitOutputs(OutputBatch& batch);

}  // namespace report
