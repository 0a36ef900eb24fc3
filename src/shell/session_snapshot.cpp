// The session as one plain record copied to bytes and back, with a mark and its size, checked
// field by field before anything of it is taken.
#include "shell/session_snapshot.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace shell {
namespace {

// Flattens the shared results table and experiment session into a fixed-size byte block, and
// publishes such a block back into them. A restore works on a local copy first: length, mark,
// recorded size and content are all tested there, and the shared state is written after the last
// test. A refused block therefore leaves the running session untouched.
constexpr uint32_t SNAPSHOT_MARK = 0x52534E31;  // "RSN1"

struct Snapshot {
    uint32_t mark = SNAPSHOT_MARK;
    uint32_t size = sizeof(Snapshot);
    Session session{};
};
// Copying by memcpy is defined only for such types; a string or vector added to Session stops the
// build here.
static_assert(std::is_trivially_copyable_v<Snapshot>);

}  // namespace

bool isSession(const Session& session) {
    const results::ResultsTable& table = session.table;
    if (table.resultCount < 0 || table.resultCount > results::MAX_RESULTS) return false;
    if (table.lastChainNumber < 0 || table.lastChainNumber > results::MAX_CHAIN_NUMBER) return false;
    // The count is bounded above, so the index stays below MAX_RESULTS.
    for (int i = 0; i < table.resultCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const int16_t chain = table.chainNumber[index];
        if (chain < 1 || chain > table.lastChainNumber) return false;
        if (!std::isfinite(table.frequency[index]) || !std::isfinite(table.amplitudeRatio[index]) ||
            !std::isfinite(table.phaseDifference[index]))
            return false;
    }
    return experiment::isExperimentSession(session.experiment);
}

std::vector<uint8_t> sessionSnapshot() {
    Snapshot snapshot;
    snapshot.session.table = results::resultsTable;
    snapshot.session.experiment = experiment::experimentSession();
    std::vector<uint8_t> bytes(sizeof snapshot);
    std::memcpy(bytes.data(), &snapshot, sizeof snapshot);
    return bytes;
}

bool restoreSession(std::span<const uint8_t> bytes) {
    Snapshot snapshot;
    // Tested before the copy, which reads exactly this many bytes.
    if (bytes.size() != sizeof snapshot) return false;
    std::memcpy(&snapshot, bytes.data(), sizeof snapshot);
    if (snapshot.mark != SNAPSHOT_MARK || snapshot.size != sizeof snapshot || !isSession(snapshot.session))
        return false;
    experiment::restoreExperimentSession(snapshot.session.experiment);
    results::replaceTable(snapshot.session.table);
    return true;
}

}  // namespace shell
