// The automatic sine fit.
#include "processing/sine_fit.h"

#include <cmath>
#include <limits>

#include "plot/plot_range.h"

namespace processing {

namespace {

constexpr float HALF_TURN = 180.0f;  // degrees between two crossings

// Where the line of one band segment crosses 0 V, or 0 when it does not cross near the segment.
float crossingTime(int16_t start, int16_t end, const float* time, const float* signal, float& slope) {
    // A fresh line per segment: a segment that fixes no line gives no crossing.
    LineFit line;
    fitStraightLine(start, end, time, signal, line);
    slope = line.slope;
    float tc = line.slope == 0.0f ? 0.0f : -line.intercept / line.slope;
    // Accepted only within one segment length of the segment.
    const float dt = time[end] - time[start];
    if (tc < static_cast<double>(time[start]) - dt || tc > static_cast<double>(time[end]) + dt) tc = 0.0f;
    return tc;
}

// The crossings of the signal through the band of half-width h around 0 V; returns the state:
// the direction of the last crossing, or 0 once two in a row ran the same way.
int16_t findCrossings(int16_t count, const float* time, const float* signal, float h, SignalFit& fit) {
    fit.crossingCount = 0;
    int16_t state = 0;
    int16_t start = -1;
    int16_t end = -1;
    for (int16_t i = 0; i < count - 1 && fit.crossingCount < MAX_CROSSINGS; ++i) {
        const float here = std::fabs(signal[i]);
        const float next = std::fabs(signal[i + 1]);
        if (start == -1 && here < h && next < h) start = i;
        if (start != -1 && end == -1 && here > h && next > h) end = static_cast<int16_t>(i - 1);
        if (start == -1 || end == -1) continue;

        // At least three samples. start lies two or more samples before i, so end stays at or below i.
        while (end - start < 2) ++end;
        float slope = 0.0f;
        const float tc = crossingTime(start, end, time, signal, slope);
        // A crossing at exactly 0.0 ms counts as none.
        if (tc != 0.0f) {
            if (fit.crossingCount == 0) {
                fit.firstDirection = slope > 0.0f ? 1 : -1;
                state = fit.firstDirection;
            } else if (static_cast<float>(state) * slope < 0.0f) {
                state = static_cast<int16_t>(-state);
            } else {
                state = 0;
            }
            fit.crossings[fit.crossingCount] = tc;
            ++fit.crossingCount;
        }
        start = -1;
        end = -1;
    }
    return state;
}

// The mean magnitude of the three samples around each mid-point between two crossings.
double peakAmplitude(int16_t count, const float* time, const float* signal, const SignalFit& fit) {
    const int16_t n = fit.crossingCount;
    double sum = 0.0;
    for (int16_t k = 0; k + 1 < n; ++k) {
        const auto middle = static_cast<float>((fit.crossings[k + 1] + fit.crossings[k]) / 2.0);
        int16_t m = findFirstReaching(count, time, middle);
        // A crossing placed outside the record can put the mid-point at an end: keep all three inside.
        if (m < 1) m = 1;
        if (m > count - 2) m = static_cast<int16_t>(count - 2);
        sum += std::fabs(static_cast<double>(signal[m - 1]) + signal[m] + signal[m + 1]);
    }
    return sum / ((n - 1) * 3);
}

// Stores v when single precision holds it: a value beyond its range has no float to become.
bool storeSingle(double v, float& out) {
    if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(v);
    return true;
}

}  // namespace

bool fitStraightLine(int16_t first, int16_t last, const float* x, const float* y, LineFit& result) {
    double s = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (int k = first; k <= last; ++k) {
        s += 1.0;
        sx += x[k];
        sy += y[k];
        sxx += static_cast<double>(x[k]) * x[k];
        sxy += static_cast<double>(x[k]) * y[k];
    }
    const double d = std::fabs(s * sxx - sx * sx);
    if (!(d >= SINGULAR_LIMIT)) return false;
    LineFit line;
    if (!storeSingle((s * sxy - sx * sy) / d, line.slope) || !storeSingle((sxx * sy - sx * sxy) / d, line.intercept))
        return false;
    result = line;
    return true;
}

int16_t findFirstReaching(int16_t count, const float* array, float value) {
    if (count < 2) return 0;
    const bool ascending = array[1] > array[0];
    for (int16_t i = 0; i < count; ++i)
        if (ascending ? array[i] >= value : array[i] <= value) return i;
    return static_cast<int16_t>(count - 1);
}

int16_t fitSignal(int16_t count, const float* time, const float* signal, SignalFit& fit) {
    // The peak step needs three samples.
    if (count < 3) return 0;
    const float smin = plot::arrayMinimum(count, signal);
    const float smax = plot::arrayMaximum(count, signal);
    fit.amplitude = static_cast<float>((static_cast<double>(smax) - smin) * 0.5);
    const auto h = static_cast<float>(fit.amplitude * 0.5);

    int16_t state = findCrossings(count, time, signal, h, fit);
    if (fit.crossingCount < 2) state = 0;
    if (state == 0) return 0;

    const int16_t n = fit.crossingCount;
    float period = 0.0f;
    if (!storeSingle((static_cast<double>(fit.crossings[n - 1]) - fit.crossings[0]) * 2.0 / (n - 1), period)) return 0;
    // Crossings placed out of order by far-reaching segment lines give no usable period.
    if (!(period > 0.0f)) return 0;

    std::array<float, MAX_CROSSINGS> angle{};
    angle[0] = fit.firstDirection == 1 ? 0.0f : HALF_TURN;
    for (int16_t k = 0; k + 1 < n; ++k) angle[k + 1] = angle[k] + HALF_TURN;

    float amplitude = 0.0f;
    if (!storeSingle(peakAmplitude(count, time, signal, fit), amplitude)) return 0;
    LineFit line;
    if (!fitStraightLine(0, static_cast<int16_t>(n - 1), fit.crossings.data(), angle.data(), line)) return 0;

    fit.amplitude = amplitude;
    fit.period = period;
    fit.phase = line.intercept;
    return state;
}

float wrapPhaseDifference(float degrees) {
    if (std::fabs(degrees) <= 180.0f) return degrees;
    return static_cast<float>(degrees > 180.0f ? degrees - 360.0 : degrees + 360.0);
}

std::optional<ProcessingResult> fitSignalPair(const std::array<float, experiment::SAMPLE_COUNT>& time,
                                              const std::array<float, experiment::SAMPLE_COUNT>& input,
                                              const std::array<float, experiment::SAMPLE_COUNT>& output,
                                              experiment::CircuitKind circuitKind) {
    SignalFit in;
    SignalFit out;
    if (fitSignal(experiment::SAMPLE_COUNT, time.data(), input.data(), in) == 0) return std::nullopt;
    if (fitSignal(experiment::SAMPLE_COUNT, time.data(), output.data(), out) == 0) return std::nullopt;
    // Peaks that cancel out leave nothing to divide by.
    if (!(in.amplitude > 0.0f)) return std::nullopt;

    ProcessingResult r;
    r.inputAmplitude = in.amplitude;
    r.inputPhase = in.phase;
    r.outputAmplitude = out.amplitude;
    if (!storeSingle(1000.0 / in.period, r.inputFrequency) || !storeSingle(1000.0 / out.period, r.outputFrequency))
        return std::nullopt;
    r.frequency = static_cast<float>((static_cast<double>(r.inputFrequency) + r.outputFrequency) / 2.0);
    // Input 2 is converted one SampleStep after input 1: that many degrees at this frequency.
    const double delay =
        static_cast<double>(r.frequency) * 360.0 * static_cast<double>(experiment::SampleStep) / 1000.0;
    if (!storeSingle(out.phase - delay, r.outputPhase)) return std::nullopt;

    const double ratio = static_cast<double>(r.outputAmplitude) / r.inputAmplitude;
    double difference = static_cast<double>(r.outputPhase) - r.inputPhase;
    double amplitudeRatio = ratio;
    if (circuitKind == experiment::CircuitKind::PARALLEL) {
        // Currents: the input through the known resistance, the output through the known
        // capacitance, which leads its voltage by a quarter turn.
        amplitudeRatio = static_cast<double>(r.frequency) * TWO_PI * knownCapacitance * knownResistance * ratio;
        difference += 90.0;
    }
    float phaseDifference = 0.0f;
    if (!storeSingle(amplitudeRatio, r.amplitudeRatio) || !storeSingle(difference, phaseDifference))
        return std::nullopt;
    r.phaseDifference = wrapPhaseDifference(phaseDifference);
    return r;
}

}  // namespace processing
