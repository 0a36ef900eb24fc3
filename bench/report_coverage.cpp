// report_coverage [RUNS]: how often the report's ±1σ covers the true f0, Q and bandwidth.
// Two sets: chains of exact model data with normal noise on ratio and phase in three mixes,
// series and parallel (as Simulation records it and as a bench tank gives it); and the
// program's own Simulation sessions (signals, centring, sine fit), series and parallel.
// Prints one line per set with the share of runs that were "ok" and covered, and the time.
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "experiment/centring.h"
#include "experiment/circuit_model.h"
#include "experiment/signals.h"
#include "processing/sine_fit.h"
#include "resonance_fit.h"

namespace {

using report::Measurement;
using report::ModelForm;

constexpr double SAMPLE_STEP_MS = 0.02065;
constexpr double KNOWN_TIME_CONSTANT_S = 4.7e-7 * 1.0e4;  // C·R of the known elements

struct Truth {
    double f0Hz, q;
};

// The frequencies a student measures: about two and a half bandwidths either side of f0 in the
// generator's 2 Hz steps, within its 50..450 Hz.
std::vector<int> sessionFrequencies(int16_t circuit, int count) {
    const experiment::ModelResonance m = experiment::modelResonance(circuit);
    const double lo = std::max(50.0, m.f0Hz - 2.5 * m.f0Hz / m.q), hi = std::min(450.0, m.f0Hz + 2.5 * m.f0Hz / m.q);
    std::vector<int> f;
    for (int k = 0; k < count; ++k) {
        const int v = static_cast<int>(std::lround((lo + (hi - lo) * k / (count - 1)) / 2.0)) * 2;
        if (f.empty() || f.back() != v) f.push_back(v);
    }
    return f;
}

// What the program records for the model circuit without noise, for each form.
Measurement exactPoint(ModelForm form, int16_t circuit, double f) {
    const experiment::ModelResonance m = experiment::modelResonance(circuit);
    const double x = f / m.f0Hz;
    const std::complex<double> d{1.0 - x * x, x / m.q};
    std::complex<double> h = 1.0 / d;
    if (form == ModelForm::PARALLEL_SIMULATED) h *= std::complex<double>(0.0, 2.0 * M_PI * f * KNOWN_TIME_CONSTANT_S);
    if (form == ModelForm::PARALLEL_BENCH) h *= std::complex<double>(-x * x, x / m.q);
    // Simulation corrects for a conversion delay its signals do not have.
    double phase = std::arg(h) * 180.0 / M_PI - f * 360.0 * SAMPLE_STEP_MS / 1000.0;
    if (phase > 180.0) phase -= 360.0;
    if (phase < -180.0) phase += 360.0;
    return {f, std::abs(h), phase};
}

double gaussian(std::mt19937& engine) {
    const double u1 = (double(engine()) + 1.0) / 4294967296.0;
    const double u2 = double(engine()) / 4294967296.0;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

struct Tally {
    int runs = 0, ok = 0, f0 = 0, q = 0, bandwidth = 0, rightForm = 0;
    void add(const report::ResonanceFit& fit, ModelForm form, Truth t) {
        ++runs;
        if (fit.verdict != report::Verdict::OK) return;
        ++ok;
        if (report::kindOf(fit.form) == report::kindOf(form)) ++rightForm;
        if (std::fabs(fit.f0Hz - t.f0Hz) <= fit.f0SigmaHz) ++f0;
        if (std::fabs(fit.q - t.q) <= fit.qSigma) ++q;
        if (std::fabs(fit.bandwidthHz - t.f0Hz / t.q) <= fit.bandwidthSigmaHz) ++bandwidth;
    }
    void print(const char* name) const {
        const double n = runs;
        std::printf("%-58s runs %5d  ok %5.1f %%  kind right %5.1f %%  covered: f0 %5.1f %%  Q %5.1f %%  B %5.1f %%\n",
                    name, runs, 100.0 * ok / n, 100.0 * rightForm / n, 100.0 * f0 / n, 100.0 * q / n,
                    100.0 * bandwidth / n);
    }
};

const char* formName(ModelForm form) {
    switch (form) {
        case ModelForm::SERIES: return "series";
        case ModelForm::PARALLEL_SIMULATED: return "parallel (Simulation)";
        case ModelForm::PARALLEL_BENCH: return "parallel (bench)";
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 300;
    struct Mix {
        const char* name;
        double ratio, phaseDeg;
    };
    const Mix mixes[] = {{"1 % / 0.57°", 0.01, 0.573}, {"1 % / 2°", 0.01, 2.0}, {"5 % / 0.2°", 0.05, 0.2}};
    const auto start = std::chrono::steady_clock::now();
    for (ModelForm form : report::MODEL_FORMS) {
        for (const Mix& mix : mixes) {
            Tally tally;
            for (int16_t circuit = 0; circuit < experiment::MODEL_CIRCUIT_COUNT; ++circuit) {
                const experiment::ModelResonance m = experiment::modelResonance(circuit);
                const std::vector<int> frequencies = sessionFrequencies(circuit, 11);
                for (int run = 0; run < runs; ++run) {
                    std::mt19937 engine(static_cast<uint32_t>(run * 7919 + circuit));
                    std::vector<Measurement> points;
                    for (int f : frequencies) {
                        Measurement p = exactPoint(form, circuit, f);
                        p.amplitudeRatio *= std::exp(mix.ratio * gaussian(engine));
                        p.phaseDeg += mix.phaseDeg * gaussian(engine);
                        points.push_back(p);
                    }
                    tally.add(report::fitResonance(points), form, {m.f0Hz, m.q});
                }
            }
            char name[96];
            std::snprintf(name, sizeof name, "%s, noise %s", formName(form), mix.name);
            tally.print(name);
        }
    }

    // The program's own sessions: every run a new stretch of the program's random sequence.
    experiment::resetSimulation();
    experiment::SignalSet& s = experiment::signalSet;
    for (int i = 0; i < experiment::SAMPLE_COUNT; ++i) s.time[i] = static_cast<float>(2 * i) * experiment::SampleStep;
    for (int16_t kind : {experiment::SERIES, experiment::PARALLEL}) {
        std::array<Tally, 4> tallies;
        const std::array<double, 4> frequencyErrors = {0.0, 2e-4, 3e-4, 5e-4};
        const ModelForm form = kind == experiment::SERIES ? ModelForm::SERIES : ModelForm::PARALLEL_SIMULATED;
        for (int16_t circuit = 0; circuit < experiment::MODEL_CIRCUIT_COUNT; ++circuit) {
            const experiment::ModelResonance m = experiment::modelResonance(circuit);
            const std::vector<int> frequencies = sessionFrequencies(circuit, 11);
            for (int run = 0; run < runs; ++run) {
                std::vector<Measurement> points;
                for (int f : frequencies) {
                    experiment::simulateSignals(static_cast<int16_t>(f), circuit);
                    experiment::centre(s.input);
                    experiment::centre(s.output);
                    const std::optional<processing::ProcessingResult> r =
                        processing::fitSignalPair(s.time, s.input, s.output, kind);
                    if (!r) continue;
                    points.push_back({r->frequency, r->amplitudeRatio, r->phaseDifference});
                }
                for (std::size_t k = 0; k < tallies.size(); ++k) {
                    report::FitOptions options;
                    options.frequencyError = frequencyErrors[k];
                    tallies[k].add(report::fitResonance(points, options), form, {m.f0Hz, m.q});
                }
            }
        }
        for (std::size_t k = 0; k < tallies.size(); ++k) {
            char name[96];
            std::snprintf(name, sizeof name, "program's sessions, %s, --frequency-error %.2f %%",
                          kind == experiment::SERIES ? "series" : "parallel", frequencyErrors[k] * 100.0);
            tallies[k].print(name);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.1f s\n", seconds);
    return 0;
}
