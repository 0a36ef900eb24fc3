// The calibration of the sound card: phasors, interpolation and the file.
#include "link/sound_calibration.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "platform/sound_card.h"
#include "results/results_file.h"

namespace apparatus {

SoundCalibration soundCalibration{};

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr const char* FILE_HEADER = "resonance sound-card calibration 2";
constexpr const char* FIRST_HEADER = "resonance sound-card calibration 1";
// Longer than any loop a reading could wait for: a file that says more is not one of ours.
constexpr double LONGEST_LATENCY_MS = 60'000.0;

}  // namespace

// Sums the products of the samples with a sine, a cosine and a constant in one pass, then solves
// for the three weights. The constant column takes up a DC offset that would otherwise leak into
// the amplitude; its weight is not computed.
std::complex<double> sinePhasor(const float* interleaved, int frames, int channel, double hertz, double rate) {
    // Normal equations of x = a·sin + b·cos + c; the three columns are nearly orthogonal over
    // whole periods, but a record need not hold whole periods.
    double ss = 0, sc = 0, s1 = 0, cc = 0, c1 = 0, n = 0, xs = 0, xc = 0, x1 = 0;
    // Radians per frame: 200 Hz at 48000 frames a second gives about 0.0262, or 240 frames a
    // period.
    const double w = TWO_PI * hertz / rate;
    for (int k = 0; k < frames; ++k) {
        const double s = std::sin(w * k);
        const double c = std::cos(w * k);
        const double x = interleaved[static_cast<long>(k) * platform::SOUND_CARD_CHANNELS + channel];
        ss += s * s;
        sc += s * c;
        s1 += s;
        cc += c * c;
        c1 += c;
        n += 1;
        xs += x * s;
        xc += x * c;
        x1 += x;
    }
    // Cramer's rule on the symmetric 3×3 system.
    const double det = ss * (cc * n - c1 * c1) - sc * (sc * n - c1 * s1) + s1 * (sc * c1 - cc * s1);
    // With no frames or at 0 Hz the columns are dependent and the determinant is 0. The negated
    // test also catches NaN; the result is then a zero phasor.
    if (!(std::fabs(det) > 1e-12)) return {0.0, 0.0};
    const double a = (xs * (cc * n - c1 * c1) - sc * (xc * n - c1 * x1) + s1 * (xc * c1 - cc * x1)) / det;
    const double b = (ss * (xc * n - x1 * c1) - xs * (sc * n - c1 * s1) + s1 * (sc * x1 - xc * s1)) / det;
    // a·sin + b·cos = A·sin(θ + φ) with A·cos φ = a, A·sin φ = b.
    return {a, b};
}

CalibrationPoint correctionAt(double hertz) {
    const SoundCalibration& c = soundCalibration;
    if (!c.valid) return {static_cast<float>(hertz), 1.0f, 0.0f};
    const auto& p = c.points;
    if (hertz <= p.front().hertz) return p.front();
    if (hertz >= p.back().hertz) return p.back();
    std::size_t k = 1;
    while (k + 1 < p.size() && p[k].hertz < hertz) ++k;
    const CalibrationPoint& lo = p[k - 1];
    const CalibrationPoint& hi = p[k];
    const double t = (hertz - lo.hertz) / (hi.hertz - lo.hertz);
    // The phase across the shorter way round, should the sweep pass ±π between two points.
    double dphase = static_cast<double>(hi.phase) - lo.phase;
    if (dphase > TWO_PI / 2) dphase -= TWO_PI;
    if (dphase < -TWO_PI / 2) dphase += TWO_PI;
    CalibrationPoint r;
    r.hertz = static_cast<float>(hertz);
    r.gain = static_cast<float>(lo.gain + t * (static_cast<double>(hi.gain) - lo.gain));
    r.phase = static_cast<float>(lo.phase + t * dphase);
    r.loop = lo.loop > 0.0f && hi.loop > 0.0f
                 ? static_cast<float>(lo.loop + t * (static_cast<double>(hi.loop) - lo.loop))
                 : 0.0f;
    return r;
}

std::string calibrationText(const SoundCalibration& calibration) {
    std::string out;
    char line[96];
    out += FILE_HEADER;
    out += '\n';
    out += "device " + calibration.device + '\n';
    std::snprintf(line, sizeof line, "volts-per-unit %.9g\n", calibration.voltsPerUnit);
    out += line;
    std::snprintf(line, sizeof line, "latency-ms %.1f\n", calibration.latencyUs / 1000.0);
    out += line;
    out += "// hertz, gain and phase (radians) of input 2 relative to input 1, input 1 per generator level\n";
    for (const CalibrationPoint& p : calibration.points) {
        std::snprintf(line, sizeof line, "%.1f %.9g %.9g %.9g\n", static_cast<double>(p.hertz),
                      static_cast<double>(p.gain), static_cast<double>(p.phase), static_cast<double>(p.loop));
        out += line;
    }
    return out;
}

namespace {

// The next line of text from at (its end of line dropped, as std::getline drops it); false at the end.
bool nextLine(const std::string& text, std::size_t& at, std::string& line) {
    if (at >= text.size()) return false;
    const std::size_t end = text.find('\n', at);
    line.assign(text, at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    return true;
}

}  // namespace

bool parseCalibration(const std::string& text, SoundCalibration& calibration) {
    std::size_t at = 0;
    std::string line;
    if (!nextLine(text, at, line) || (line != FILE_HEADER && line != FIRST_HEADER)) return false;
    const bool first = line == FIRST_HEADER;
    SoundCalibration c;
    if (!nextLine(text, at, line) || line.rfind("device ", 0) != 0) return false;
    c.device = line.substr(7);
    if (!nextLine(text, at, line) || std::sscanf(line.c_str(), "volts-per-unit %lf", &c.voltsPerUnit) != 1)
        return false;
    if (!(c.voltsPerUnit >= 0.0 && c.voltsPerUnit < 1e6)) return false;
    if (!first) {
        double latencyMs = 0.0;
        if (!nextLine(text, at, line) || std::sscanf(line.c_str(), "latency-ms %lf", &latencyMs) != 1) return false;
        if (!(latencyMs >= 0.0 && latencyMs <= LONGEST_LATENCY_MS)) return false;
        c.latencyUs = static_cast<uint32_t>(latencyMs * 1000.0 + 0.5);
    }
    std::size_t k = 0;
    while (nextLine(text, at, line)) {
        if (line.rfind("//", 0) == 0 || line.empty()) continue;
        if (k >= c.points.size()) return false;
        CalibrationPoint& p = c.points[k];
        const int fields = first ? 3 : 4;
        if (std::sscanf(line.c_str(), "%f %f %f %f", &p.hertz, &p.gain, &p.phase, &p.loop) != fields) return false;
        // Points in rising order, gains that can be divided by, phases of one turn at most.
        if (!(p.gain > 1e-3f && p.gain < 1e3f) || !(std::fabs(p.phase) <= 4.0f)) return false;
        if (!(p.loop >= 0.0f && p.loop < 1e3f)) return false;
        if (k > 0 && !(p.hertz > c.points[k - 1].hertz)) return false;
        ++k;
    }
    if (k != c.points.size()) return false;
    c.valid = true;
    calibration = c;
    return true;
}

bool loadCalibration(const std::string& device) {
    // Cleared first, so every failure below leaves no calibration in use, not the previous card's.
    soundCalibration = SoundCalibration{};
    std::FILE* file = std::fopen(CALIBRATION_FILE, "rb");
    if (!file) return false;
    std::string text;
    char block[4096];
    // The size test stops an oversized file from being read into memory whole.
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0 && text.size() < 65536;)
        text.append(block, n);
    std::fclose(file);
    SoundCalibration c;
    if (!parseCalibration(text, c) || c.device != device) return false;
    soundCalibration = c;
    return true;
}

int keepCalibration(const SoundCalibration& calibration) {
    soundCalibration = calibration;
    const results::SaveResult r = results::saveTextAtomically(CALIBRATION_FILE, calibrationText(soundCalibration));
    if (r.fault == results::SaveFault::NONE) return 0;
    // A failure without a system error number becomes EIO, since 0 would read as success.
    return r.systemError != 0 ? r.systemError : EIO;
}

void resetSoundCalibration() { soundCalibration = SoundCalibration{}; }

}  // namespace apparatus
