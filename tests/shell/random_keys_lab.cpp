// The random-key walk's directory.
#include "random_keys_lab.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

#include "results/results_file.h"
#include "results/results_table.h"

namespace random_keys {

namespace {

// A results table of count records on chains 1..chains, for the files the walk finds.
results::ResultsTable madeTable(int count, int chains) {
    results::ResultsTable table;
    for (int i = 0; i < count; ++i) {
        // Chains are dealt in turn: 5 records on 2 chains get 1, 2, 1, 2, 1. chains must be at
        // least 1, as it divides here, and no more than count, or lastChainNumber names a chain
        // without records.
        table.chainNumber[i] = static_cast<int16_t>(1 + i % chains);
        // The step of 3 gives each record its own frequency, so records stay distinct although the
        // amplitudes repeat after 50 and the phases after 160.
        table.frequency[i] = static_cast<float>(100 + 3 * i);
        table.amplitudeRatio[i] = 0.25f + 0.01f * static_cast<float>(i % 50);
        table.phaseDifference[i] = -80.0f + static_cast<float>(i % 160);
    }
    table.resultCount = static_cast<int16_t>(count);
    table.lastChainNumber = static_cast<int16_t>(chains);
    return table;
}

// Every entry below a directory with its state, but those below lab/.
std::map<std::string, FileState> listingOutside(const std::filesystem::path& directory,
                                                const std::filesystem::path& lab) {
    std::map<std::string, FileState> listing;
    // With an error code, a directory that cannot be read ends the walk with a shorter listing
    // instead of an exception.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(directory, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (!it->path().string().starts_with(lab.string())) listing[it->path().string()] = stateOf(it->path());
    // The iterator does not visit the directory it starts from. Its own state is added because its
    // modification time shows an entry made or removed directly in it.
    listing[directory.string()] = stateOf(directory);
    return listing;
}

}  // namespace

FileState stateOf(const std::filesystem::path& path) {
    struct stat entry {};
    // lstat describes a symbolic link itself, not its target. Any failure counts as a file that
    // does not exist.
    if (::lstat(path.c_str(), &entry) != 0) return {};
    return {true, entry.st_ino, entry.st_size,
            static_cast<int64_t>(entry.st_mtim.tv_sec) * 1'000'000'000 + entry.st_mtim.tv_nsec};
}

// A file that cannot be opened gives the same empty string as an empty one; stateOf tells the two
// apart.
std::string contentOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Lab::open() {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "resonance_random_XXXXXX").string();
    // mkdtemp writes the name into the string. On failure the assertion leaves open() with
    // outside_ still empty, which close() relies on.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    outside_ = pattern;
    directory_ = outside_ / "lab";
    std::filesystem::create_directories(directory_ / "sub");
    ASSERT_EQ(results::saveResultsAtomically((outside_ / "outside.dat").c_str(), madeTable(5, 2)).fault,
              results::SaveFault::NONE);
    const std::array<std::pair<const char*, results::ResultsTable>, 4> files = {{
        {"full.dat", madeTable(results::MAX_RESULTS, 7)},
        {"almost.dat", madeTable(results::MAX_RESULTS - 1, 3)},
        {"three.dat", madeTable(3, 2)},
        {"sub/inner.dat", madeTable(4, 1)},
    }};
    for (const auto& [name, table] : files)
        ASSERT_EQ(results::saveResultsAtomically((directory_ / name).c_str(), table).fault, results::SaveFault::NONE);
    // Two rows of the five it announces.
    std::ofstream(directory_ / "bad.dat", std::ios::binary) << "5\r\n\t1\t1\t100\t0.5\t-45\r\n";
    std::ofstream(directory_ / "BEGIN.CFG") << "// the unit on the first port\n3F8\n57600\n0\n";
    // Taken once all the files are made, and before the root changes, after which these paths no
    // longer lead here.
    outsideBefore_ = listingOutside(outside_, directory_);

    if (::geteuid() == 0) {
        // Opened before chroot, as no path reaches the real root afterwards; close() needs this
        // descriptor to get out.
        realRoot_ = ::open("/", O_RDONLY | O_DIRECTORY);
        fenced_ = realRoot_ >= 0 && ::chroot(directory_.c_str()) == 0;
        if (!fenced_ && realRoot_ >= 0) ::close(realRoot_);
    }
    root_ = fenced_ ? std::filesystem::path("/") : directory_;
    // chroot leaves the current directory where it was, outside the new root, so the fence holds
    // only after this move.
    std::filesystem::current_path(root_);
}

void Lab::close() {
    if (fenced_) {
        // Out of the changed root through the directory kept open for it.
        EXPECT_EQ(::fchdir(realRoot_), 0);
        // The current directory is now the real root, so "." makes it the root again; without the
        // fchdir before it, the fence would stay.
        EXPECT_EQ(::chroot("."), 0);
        ::close(realRoot_);
        fenced_ = false;
    }
    // The failure picture goes next to the other tests' pictures, not into the directory removed here.
    if (!previous_.empty()) std::filesystem::current_path(previous_);
    if (outside_.empty()) return;
    // Compared outside the fence, where the paths mean what they did in open(), and before the
    // removal. An added, missing or altered entry makes the maps differ.
    EXPECT_EQ(listingOutside(outside_, directory_), outsideBefore_)
        << "a file outside the test's directory was touched";
    std::error_code ignored;
    std::filesystem::remove_all(outside_, ignored);
}

}  // namespace random_keys
