// The sound card through SDL's disk audio driver: the capture reads a file of raw frames in the
// format opened (48000 Hz, two channels, 32-bit float) and the output writes one. The driver
// runs in real time (one buffer per SDL_Delay), so these tests wait for real audio, with time
// limits far beyond what the frames take.
#include "backends/sdl2/sound_card_device.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backends/sdl2/audio_out.h"
#include "backends/sdl2/clock.h"
#include "support/temporary_directory.h"

namespace {

using platform::SoundCardFault;

constexpr double TWO_PI = 2.0 * std::numbers::pi;
constexpr uint64_t GENEROUS_US = 10'000'000;

void writeFloats(const std::filesystem::path& path, const std::vector<float>& samples) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
}

std::vector<float> readFloats(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

// Frames of the capture's file (see the fixture) one after the other, then only silence.
bool inOrderThenSilence(const std::vector<float>& got) {
    bool ended = got[0] == 0.0f && got[1] == 0.0f;
    for (std::size_t k = 1; k < got.size() / 2; ++k) {
        const float left = got[2 * k], right = got[2 * k + 1];
        if (!ended && left == 0.0f && right == 0.0f) ended = true;
        if (ended ? left != 0.0f || right != 0.0f : left != got[2 * k - 2] + 1.0f || right != -left - 0.5f)
            return false;
    }
    return true;
}

class SoundCardDiskTest : public ::testing::Test {
protected:
    // The capture's file holds frame k as (k, -k - 0.5): every frame tells where it came from.
    void SetUp() override {
        std::vector<float> frames(2 * FILE_FRAMES);
        for (int k = 0; k < FILE_FRAMES; ++k) {
            frames[2 * static_cast<std::size_t>(k)] = static_cast<float>(k);
            frames[2 * static_cast<std::size_t>(k) + 1] = -static_cast<float>(k) - 0.5f;
        }
        writeFloats(dir.path() / "in.raw", frames);
        useDriver("out.raw");
        platform::useSoundCardBackend(&sdl2::card::soundCard());
    }
    void TearDown() override { platform::useSoundCardBackend(nullptr); }

    void useDriver(const std::string& outputFile) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILEIN", (dir.path() / "in.raw").c_str(), 1);
        setenv("SDL_DISKAUDIOFILE", outputFile.front() == '/' ? outputFile.c_str() : (dir.path() / outputFile).c_str(),
               1);
    }

    static constexpr int FILE_FRAMES = 10 * 48'000;
    tests::TemporaryDirectory dir{"sound_card_disk"};
};

TEST_F(SoundCardDiskTest, RecordsTheFramesThatArriveAfterTheCall) {
    ASSERT_FALSE(platform::soundCardNames().empty());
    ASSERT_EQ(platform::soundCardOpen(""), SoundCardFault::NONE);
    EXPECT_EQ(platform::soundCardName(), platform::soundCardNames().front());
    std::optional<float> lastOfBefore;
    for (const int frames : {4'800, 1'000}) {
        std::vector<float> got(2 * static_cast<std::size_t>(frames));
        ASSERT_EQ(platform::soundCardRecord(got.data(), frames, GENEROUS_US), SoundCardFault::NONE);
        const float first = got[0];
        EXPECT_EQ(first, std::floor(first));
        // What came before the call is dropped.
        if (lastOfBefore) {
            EXPECT_GT(first, *lastOfBefore);
        }
        for (int k = 0; k < frames; ++k) {
            ASSERT_EQ(got[2 * static_cast<std::size_t>(k)], first + static_cast<float>(k)) << k;
            ASSERT_EQ(got[2 * static_cast<std::size_t>(k) + 1], -(first + static_cast<float>(k)) - 0.5f) << k;
        }
        lastOfBefore = got[2 * static_cast<std::size_t>(frames - 1)];
    }
    platform::soundCardClose();
    EXPECT_FALSE(platform::soundCardIsOpen());
}

// A sine of step omega through two consecutive samples: its amplitude and the phase of the first.
struct Phase {
    double amplitude;
    double phase;
};
Phase phaseAt(const std::vector<float>& left, std::size_t n, double omega) {
    const double x0 = left[n], x1 = left[n + 1];
    const double c = (x1 - x0 * std::cos(omega)) / std::sin(omega);
    return {std::hypot(x0, c), std::atan2(x0, c)};
}

TEST_F(SoundCardDiskTest, TheOutputHoldsAPhaseContinuousSineAcrossAFrequencyChange) {
    ASSERT_EQ(platform::soundCardOpen(""), SoundCardFault::NONE);
    std::vector<float> scratch(2 * 4'800);
    platform::soundCardGenerator(440.0, 0.5f);
    // Recording is the wait: the output plays meanwhile.
    ASSERT_EQ(platform::soundCardRecord(scratch.data(), 4'800, GENEROUS_US), SoundCardFault::NONE);
    platform::soundCardGenerator(1000.0, 0.5f);
    ASSERT_EQ(platform::soundCardRecord(scratch.data(), 4'800, GENEROUS_US), SoundCardFault::NONE);
    platform::soundCardClose();

    const std::vector<float> out = readFloats(dir.path() / "out.raw");
    std::vector<float> left, right;
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) left.push_back(out[i]), right.push_back(out[i + 1]);
    for (const float r : right) ASSERT_EQ(r, 0.0f);

    const double w1 = TWO_PI * 440.0 / 48'000, w2 = TWO_PI * 1000.0 / 48'000;
    std::size_t p = 0;
    while (p < left.size() && std::abs(left[p]) < 0.1f) ++p;
    ASSERT_LT(p + 2, left.size());
    const Phase start = phaseAt(left, p, w1);
    EXPECT_NEAR(start.amplitude, 0.5, 1e-5);
    const auto first = [&](std::size_t n) { return 0.5 * std::sin(start.phase + w1 * static_cast<double>(n - p)); };
    std::size_t m = p;
    while (m < left.size() && std::abs(left[m] - first(m)) < 1e-4) ++m;
    ASSERT_GT(m, p + 2000);  // the first tone played through the first record
    ASSERT_LT(m + 2000, left.size());
    // From the last sample of the first tone on, the second goes on from the phase it reached
    // (by chance that sample may look like one of either tone: one of the three fits).
    bool continuous = false;
    for (std::size_t j = m - 2; j <= m && !continuous; ++j) {
        const double phase = start.phase + w1 * static_cast<double>(j - p);
        continuous = true;
        for (std::size_t n = j; n < left.size() && continuous; ++n)
            continuous = std::abs(left[n] - 0.5 * std::sin(phase + w2 * static_cast<double>(n - j))) < 1e-4;
    }
    EXPECT_TRUE(continuous);
}

TEST_F(SoundCardDiskTest, TheSpeakerSoundsOnlyInTheRightChannelWhileTheCardIsOpen) {
    ASSERT_EQ(platform::soundCardOpen(""), SoundCardFault::NONE);
    std::vector<float> scratch(2 * 4'800);
    platform::soundCardGenerator(440.0, 0.5f);
    sdl2::audio::speaker(sdl2::monotonicUs(), 1000);
    ASSERT_EQ(platform::soundCardRecord(scratch.data(), 4'800, GENEROUS_US), SoundCardFault::NONE);
    sdl2::audio::speaker(sdl2::monotonicUs(), 0);
    ASSERT_EQ(platform::soundCardRecord(scratch.data(), 4'800, GENEROUS_US), SoundCardFault::NONE);
    platform::soundCardClose();

    const std::vector<float> out = readFloats(dir.path() / "out.raw");
    std::vector<float> left;
    double rightEnergy = 0;
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) left.push_back(out[i]), rightEnergy += out[i + 1] * out[i + 1];
    EXPECT_GT(rightEnergy, 10.0);  // a tone of the speaker's volume for tens of milliseconds
    const double w = TWO_PI * 440.0 / 48'000;
    std::size_t p = 0;
    while (p < left.size() && std::abs(left[p]) < 0.1f) ++p;
    ASSERT_LT(p + 4'000, left.size());
    const Phase start = phaseAt(left, p, w);
    for (std::size_t n = p; n < left.size(); ++n)
        ASSERT_NEAR(left[n], 0.5 * std::sin(start.phase + w * static_cast<double>(n - p)), 1e-4) << n;
}

TEST_F(SoundCardDiskTest, FaultsAndADeviceFasterThanTheProgram) {
    struct Case {
        const char* what;
        const char* name;
        const char* outputFile;
        const char* delayMs;  // the disk driver's time per buffer; nullptr: the buffer's duration
        int frames;
        uint64_t limitUs;
        SoundCardFault open;
        SoundCardFault record;
    };
    // clang-format off
    const Case cases[] = {
        // A name that is no device is refused before SDL sees it: the disk driver would open a
        // file of that name.
        {"unknown name",    "No such card", "out.raw",   nullptr, 100,     GENEROUS_US, SoundCardFault::NO_DEVICE, SoundCardFault::NO_DEVICE},
        {"too many frames", "",             "out.raw",   nullptr, 48'000,  1'000,       SoundCardFault::NONE,      SoundCardFault::TIMED_OUT},
        // Writing to a full disk fails: SDL takes the output for lost.
        {"output gone",     "",             "/dev/full", nullptr, 48'000,  GENEROUS_US, SoundCardFault::NONE,      SoundCardFault::LOST},
        // Deliveries as fast as the file can be read, far faster than the program looks.
        {"no pacing",       "",             "out.raw",   "0",     200'000, GENEROUS_US, SoundCardFault::NONE,      SoundCardFault::NONE},
    };
    // clang-format on
    for (const Case& c : cases) {
        useDriver(c.outputFile);
        if (c.delayMs != nullptr)
            setenv("SDL_DISKAUDIODELAY", c.delayMs, 1);
        else
            unsetenv("SDL_DISKAUDIODELAY");
        EXPECT_EQ(platform::soundCardOpen(c.name), c.open) << c.what;
        std::vector<float> got(2 * static_cast<std::size_t>(c.frames), 7.0f);
        EXPECT_EQ(platform::soundCardRecord(got.data(), c.frames, c.limitUs), c.record) << c.what;
        // Frames only when the record succeeded: the file's frames in order, none missed, and
        // silence once the file has ended.
        if (c.record == SoundCardFault::NONE)
            EXPECT_TRUE(inOrderThenSilence(got)) << c.what;
        else
            EXPECT_EQ(got, std::vector<float>(got.size(), 7.0f)) << c.what;
        EXPECT_EQ(platform::soundCardFault(), c.record == SoundCardFault::TIMED_OUT ? SoundCardFault::NONE : c.record)
            << c.what;
        platform::soundCardClose();
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "No such card"));
}

}  // namespace
