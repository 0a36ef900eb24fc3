// A circuit and a cheap sound card in the loop of a real sound server, for the end-to-end test:
// it reads the program's output (the monitor of the sink the program plays into, as raw 32-bit
// float stereo frames at 48000 Hz on the standard input), puts the generator (the left channel)
// through the circuit the control file names and through the faults of a card's line input, and
// writes the two inputs' frames into the pipe of the sound server's pipe source.
//
//   parec -d lab_out.monitor --raw --format=float32le --rate=48000 --channels=2 |
//       circuit_loop --control FILE --pipe FIFO --status FILE [--spare FIFO]
//   circuit_loop --truth series|parallel HZ...   prints the circuit's exact response
//
// The control file, read again whenever it changes, holds words and values on lines (a word it
// leaves out is at its default, the first value below):
//   wiring calibrate|series|parallel   both inputs on the generator, or the circuit
//   delay-ms N                         extra loop delay (a slow audio path)
//   stall 0|1                          1: the line input delivers nothing
// The spare pipe, when given, gets as many frames of a quiet room's noise: the source of another
// device (a microphone) that the sound server moves a capture to when its own goes away.
// The status file gets, every tenth of a second, the generator frequency heard and the number of
// the speaker's long tone sequences (the right channel, which the program's speaker takes while
// the card is open) that have ended (a plot of the signals has been drawn), and 1 while the
// speaker is quiet (0 within a sequence).
//
// The circuits are second-order filters made by the bilinear transform, warped to be exact at the
// resonance; --truth evaluates each filter's own response exactly, so the truth is the response
// of what the frames went through, with nothing of the approximation in it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <complex>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double RATE = 48000.0;
constexpr double PI = 3.14159265358979323846;

// The lab's circuits: the series one as the README wires it (1 kΩ, then a coil of 1 H with its
// 150 Ω, then 0.47 µF, input 2 on the capacitor); the parallel one on the known 10 kΩ, the tank a
// coil of 1 H with its 100 Ω beside 0.47 µF.
constexpr double SERIES_R = 1150.0;
constexpr double L = 1.0;
constexpr double C = 0.47e-6;
constexpr double KNOWN_R = 10000.0;
constexpr double COIL_R = 100.0;

// The card's faults: the gains of its inputs, the coupling capacitors' high-pass, input 2 one
// frame late, and the noise floor of a cheap line input (-80 dB of full scale).
constexpr double INPUT1_GAIN = 0.97;
constexpr double INPUT2_GAIN = 1.04;
constexpr double INPUT1_HIGH_PASS_HZ = 12.0;
constexpr double INPUT2_HIGH_PASS_HZ = 15.0;
constexpr double NOISE_RMS = 1e-4;

// H(s) = (b2 s² + b1 s + b0) / (a2 s² + a1 s + a0).
struct Analogue {
    double b2, b1, b0, a2, a1, a0;
    std::complex<double> at(std::complex<double> s) const {
        return (b2 * s * s + b1 * s + b0) / (a2 * s * s + a1 * s + a0);
    }
};

Analogue seriesCircuit() { return {0.0, 0.0, 1.0, L * C, SERIES_R * C, 1.0}; }
// The tank over the known resistance and the tank: (sL + r) / (RLC s² + (L + RrC) s + r + R).
Analogue parallelCircuit() { return {0.0, L, COIL_R, KNOWN_R * L * C, L + KNOWN_R * COIL_R * C, COIL_R + KNOWN_R}; }

// The bilinear transform's constant for a filter exact at the resonance.
double warp() {
    const double w0 = 1.0 / std::sqrt(L * C);
    return w0 / std::tan(w0 / (2.0 * RATE));
}

// What the digital filter does at a frequency: the analogue response at the warped frequency.
std::complex<double> digitalResponse(const Analogue& h, double hertz) {
    return h.at(std::complex<double>(0.0, warp() * std::tan(PI * hertz / RATE)));
}

// A second-order section, direct form II transposed.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    double step(double x) {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

Biquad digital(const Analogue& h, double k) {
    const double k2 = k * k;
    const double n0 = h.b2 * k2 + h.b1 * k + h.b0, n1 = 2.0 * (h.b0 - h.b2 * k2), n2 = h.b2 * k2 - h.b1 * k + h.b0;
    const double d0 = h.a2 * k2 + h.a1 * k + h.a0, d1 = 2.0 * (h.a0 - h.a2 * k2), d2 = h.a2 * k2 - h.a1 * k + h.a0;
    Biquad q;
    q.b0 = n0 / d0, q.b1 = n1 / d0, q.b2 = n2 / d0, q.a1 = d1 / d0, q.a2 = d2 / d0;
    return q;
}

// A first-order high-pass s/(s + ωc) as a section.
Biquad highPass(double hertz) { return digital({0.0, 1.0, 0.0, 0.0, 1.0, 2.0 * PI * hertz}, 2.0 * RATE); }

enum class Wiring { CALIBRATE, SERIES, PARALLEL };

struct Control {
    Wiring wiring = Wiring::CALIBRATE;
    int delayMs = 0;
    bool stall = false;
};

bool readControl(const std::string& path, Control& control, struct timespec& seen) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    if (st.st_mtim.tv_sec == seen.tv_sec && st.st_mtim.tv_nsec == seen.tv_nsec) return false;
    seen = st.st_mtim;
    // The file holds the whole setting: what it does not name is back at its default.
    control = Control{};
    std::ifstream in(path);
    std::string word;
    while (in >> word) {
        std::string value;
        if (!(in >> value)) break;
        if (word == "wiring")
            control.wiring = value == "series"     ? Wiring::SERIES
                             : value == "parallel" ? Wiring::PARALLEL
                                                   : Wiring::CALIBRATE;
        else if (word == "delay-ms")
            control.delayMs = std::atoi(value.c_str());
        else if (word == "stall")
            control.stall = value == "1";
    }
    return true;
}

// The pipe of the pipe source; gone while the source is unloaded, opened again when it is back.
// Frames the source does not take (while nothing records from it) are lost, as a line input's
// are, so that the loop never holds up the monitor it reads.
class Pipe {
public:
    explicit Pipe(std::string path) : path_(std::move(path)) {}
    void write(const float* samples, std::size_t count) {
        if (fd_ < 0 && !open()) return;
        const auto* bytes = reinterpret_cast<const char*>(samples);
        std::size_t left = count * sizeof(float);
        // Writes of at most PIPE_BUF bytes are whole or not at all, and PIPE_BUF is whole frames:
        // a frame is never cut, whatever the source does not take.
        static_assert(PIPE_BUF % (2 * sizeof(float)) == 0);
        while (left > 0) {
            const ssize_t n = ::write(fd_, bytes, std::min<std::size_t>(left, PIPE_BUF));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return;
            if (n <= 0) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
            bytes += n;
            left -= static_cast<std::size_t>(n);
        }
    }

private:
    bool open() {
        struct stat st {};
        if (stat(path_.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
        fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
        return fd_ >= 0;
    }
    std::string path_;
    int fd_ = -1;
};

// The generator's frequency from its rising zero crossings, and the speaker's tone sequences.
class FrequencyMeter {
public:
    explicit FrequencyMeter(std::string path) : path_(std::move(path)) {}
    void add(double x, double speaker) {
        ++frames_;
        // A sequence ends after a fifth of a second of silence; the steps of the frequency
        // screen are short tones, a plot's sequence lasts about a second.
        if (std::fabs(speaker) > 1e-3) {
            if (toneStart_ < 0) toneStart_ = frames_;
            toneEnd_ = frames_;
        } else if (toneStart_ >= 0 && frames_ - toneEnd_ > 9600) {
            if (toneEnd_ - toneStart_ > 24000) ++sequences_;
            toneStart_ = -1;
        }
        if (last_ < 0.0 && x >= 0.0 && std::fabs(x) + std::fabs(last_) > 1e-4) {
            const double at = static_cast<double>(frames_) - x / (x - last_);
            if (crossings_ == 0) first_ = at;
            lastCrossing_ = at;
            ++crossings_;
        }
        last_ = x;
        if (frames_ % 4800 == 0) report();
    }

private:
    void report() {
        const double hertz = crossings_ > 1 ? (crossings_ - 1) * RATE / (lastCrossing_ - first_) : 0.0;
        const std::string temporary = path_ + ".new";
        if (std::FILE* f = std::fopen(temporary.c_str(), "w")) {
            std::fprintf(f, "%.2f %d %d\n", hertz, sequences_, toneStart_ < 0 ? 1 : 0);
            std::fclose(f);
            std::rename(temporary.c_str(), path_.c_str());
        }
        crossings_ = 0;
    }
    std::string path_;
    long frames_ = 0;
    double last_ = 0.0, first_ = 0.0, lastCrossing_ = 0.0;
    int crossings_ = 0;
    long toneStart_ = -1, toneEnd_ = 0;
    int sequences_ = 0;
};

int printTruth(int argc, char** argv) {
    const bool parallel = std::strcmp(argv[2], "parallel") == 0;
    const Analogue h = parallel ? parallelCircuit() : seriesCircuit();
    for (int i = 3; i < argc; ++i) {
        const double hertz = std::atof(argv[i]);
        std::complex<double> r = digitalResponse(h, hertz);
        // On the unit's grid the tank is read against the voltage on the known resistance, and
        // the processing reports the currents in the capacitance and that resistance.
        double ratio = std::abs(r), phase = std::arg(r) * 180.0 / PI;
        if (parallel) {
            r = r / (1.0 - r);
            ratio = 2.0 * PI * hertz * C * KNOWN_R * std::abs(r);
            phase = std::arg(r) * 180.0 / PI + 90.0;
        }
        std::printf("%g %.6f %.4f\n", hertz, ratio, phase);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--truth") == 0) return printTruth(argc, argv);
    std::string controlPath, pipePath, statusPath, sparePath;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--control") == 0) controlPath = argv[i + 1];
        if (std::strcmp(argv[i], "--pipe") == 0) pipePath = argv[i + 1];
        if (std::strcmp(argv[i], "--status") == 0) statusPath = argv[i + 1];
        if (std::strcmp(argv[i], "--spare") == 0) sparePath = argv[i + 1];
    }
    if (controlPath.empty() || pipePath.empty() || statusPath.empty()) {
        std::fprintf(stderr, "usage: circuit_loop --control FILE --pipe FIFO --status FILE\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);

    const double k = warp();
    Biquad series = digital(seriesCircuit(), k), tank = digital(parallelCircuit(), k);
    Biquad coupling1 = highPass(INPUT1_HIGH_PASS_HZ), coupling2 = highPass(INPUT2_HIGH_PASS_HZ);
    std::mt19937_64 random(1);
    std::normal_distribution<double> noise(0.0, NOISE_RMS);
    Control control;
    struct timespec seen {};
    Pipe pipe(pipePath);
    Pipe spare(sparePath);
    std::vector<float> room;
    FrequencyMeter meter(statusPath);
    std::deque<float> delayLine;  // stereo frames of the extra delay
    double lateInput2 = 0.0;

    constexpr std::size_t BLOCK = 240;
    std::vector<float> in(BLOCK * 2), out;
    long blocks = 0;
    for (;;) {
        const std::size_t got = std::fread(in.data(), sizeof(float) * 2, BLOCK, stdin);
        if (got == 0) break;
        if (blocks++ % 20 == 0) (void)readControl(controlPath, control, seen);
        out.clear();
        for (std::size_t f = 0; f < got; ++f) {
            const double generator = in[2 * f];
            meter.add(generator, in[2 * f + 1]);
            // Every filter runs all the time, so that a change of the wiring is a clean switch.
            const double onSeries = series.step(generator);
            const double onTank = tank.step(generator);
            const double second = control.wiring == Wiring::SERIES     ? onSeries
                                  : control.wiring == Wiring::PARALLEL ? onTank
                                                                       : generator;
            const double input1 = INPUT1_GAIN * coupling1.step(generator) + noise(random);
            const double input2 = INPUT2_GAIN * coupling2.step(second) + noise(random);
            out.push_back(static_cast<float>(input1));
            out.push_back(static_cast<float>(lateInput2));
            lateInput2 = input2;
        }
        // The extra delay: frames wait in the line until it holds the delay's worth.
        const auto wanted = static_cast<std::size_t>(control.delayMs) * 48 * 2;
        delayLine.insert(delayLine.end(), out.begin(), out.end());
        out.clear();
        while (delayLine.size() > wanted) {
            out.push_back(delayLine.front());
            delayLine.pop_front();
        }
        if (!control.stall && !out.empty()) pipe.write(out.data(), out.size());
        if (!sparePath.empty()) {
            room.resize(got * 2);
            for (float& x : room) x = static_cast<float>(noise(random));
            spare.write(room.data(), room.size());
        }
    }
    return 0;
}
