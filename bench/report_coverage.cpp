// report_coverage [RUNS]: how often the report's ±1σ covers the true f0, Q and bandwidth of the
// chains it calls "ok", for chains of 4, 5 and 11 points. Two sets: circuits from their elements
// (series RLC, the parallel circuit as Simulation records it and as the bench gives it; f0
// 80..400 Hz, Q 0.5..30, the program's delay of one sample step) with normal noise on ratio and
// phase in three mixes; and the program's own Simulation sessions (signals, centring, sine fit),
// series and parallel. One line per set: the share of chains that were "ok", the share of those
// whose ±1σ covered the truth, and of those more than 3σ off; then the time taken.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "experiment/centring.h"
#include "experiment/signals.h"
#include "link/circuit_model.h"
#include "processing/sine_fit.h"
#include "resonance_fit.h"

namespace {

using report::Measurement;
using report::ModelForm;
using Complex = std::complex<double>;

constexpr double SAMPLE_STEP_S = 0.02065e-3;
constexpr double KNOWN_TIME_CONSTANT_S = 4.7e-7 * 1.0e4;  // C·R of the known elements
constexpr double COIL_H = 1.0;

struct Truth {
    double f0Hz, q;
};

// The frequencies a student measures: about two and a half bandwidths either side of f0 in the
// generator's 2 Hz steps, within its 50..450 Hz.
std::vector<double> sessionFrequencies(Truth t, int count) {
    const double lo = std::max(50.0, t.f0Hz - 2.5 * t.f0Hz / t.q), hi = std::min(450.0, t.f0Hz + 2.5 * t.f0Hz / t.q);
    std::vector<double> f;
    for (int k = 0; k < count; ++k) {
        const double v = std::lround((lo + (hi - lo) * k / (count - 1)) / 2.0) * 2.0;
        if (f.empty() || f.back() != v) f.push_back(v);
    }
    return f;
}

// What the program records from a circuit of these elements at f, without noise: the
// capacitor's voltage over the generator's (series), the same times 2π·f·C·R of the known
// elements (parallel in Simulation), or the capacitor's current over the supply current into C
// beside the coil (parallel on the bench); delayed by one sample step.
Measurement recorded(ModelForm form, Truth t, double f) {
    const double w = 2.0 * M_PI * f, w0 = 2.0 * M_PI * t.f0Hz;
    const double c = 1.0 / (w0 * w0 * COIL_H), r = std::sqrt(COIL_H / c) / t.q;
    const Complex coil{r, w * COIL_H}, capacitor = 1.0 / Complex(0.0, w * c);
    Complex h = capacitor / (coil + capacitor);
    if (form == ModelForm::PARALLEL_SIMULATED) h *= Complex(0.0, w * KNOWN_TIME_CONSTANT_S);
    if (form == ModelForm::PARALLEL_BENCH) h = coil / (coil + capacitor);
    return {f, std::abs(h), std::remainder(std::arg(h) * 180.0 / M_PI - f * 360.0 * SAMPLE_STEP_S, 360.0)};
}

double gaussian(std::mt19937& engine) {
    const double u1 = (double(engine()) + 1.0) / 4294967296.0;
    const double u2 = double(engine()) / 4294967296.0;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
}

struct Tally {
    int runs = 0, ok = 0, rightKind = 0, suspect = 0;
    std::array<int, 3> covered{}, far{};  // f0, Q, bandwidth
    void add(const report::ResonanceFit& fit, ModelForm form, Truth t) {
        ++runs;
        if (fit.verdict == report::Verdict::SUSPECT_POINT) ++suspect;
        if (fit.verdict != report::Verdict::OK) return;
        ++ok;
        if (report::kindOf(fit.form) == report::kindOf(form)) ++rightKind;
        const std::array<double, 3> error = {fit.f0Hz - t.f0Hz, fit.q - t.q, fit.bandwidthHz - t.f0Hz / t.q};
        const std::array<double, 3> sigma = {fit.f0SigmaHz, fit.qSigma, fit.bandwidthSigmaHz};
        for (std::size_t i = 0; i < 3; ++i) {
            if (std::fabs(error[i]) <= sigma[i]) ++covered[i];
            if (std::fabs(error[i]) > 3.0 * sigma[i]) ++far[i];
        }
    }
    void print(const char* name) const {
        const double n = std::max(ok, 1);
        std::printf(
            "%-44s %5d  ok %5.1f %%  suspect %4.1f %%  kind %5.1f %%  covered f0 %5.1f  Q %5.1f  B %5.1f %%  >3σ %4.1f "
            "%4.1f %4.1f %%\n",
            name, runs, 100.0 * ok / runs, 100.0 * suspect / runs, 100.0 * rightKind / n, 100.0 * covered[0] / n,
            100.0 * covered[1] / n, 100.0 * covered[2] / n, 100.0 * far[0] / n, 100.0 * far[1] / n, 100.0 * far[2] / n);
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

// Circuits spread over the range: f0 and Q log-uniform, the same for every set.
std::vector<Truth> circuits(int count) {
    std::mt19937 engine(20250104);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Truth> truths;
    for (int i = 0; i < count; ++i)
        truths.push_back({80.0 * std::pow(5.0, unit(engine)), 0.5 * std::pow(60.0, unit(engine))});
    return truths;
}

void elementSets(int runs) {
    struct Mix {
        const char* name;
        double ratio, phaseDeg;
    };
    const Mix mixes[] = {{"1 %/0.57°", 0.01, 0.573}, {"1 %/2°", 0.01, 2.0}, {"5 %/0.2°", 0.05, 0.2}};
    const std::vector<Truth> truths = circuits(runs);
    for (int points : {4, 5, 11, 20}) {
        for (ModelForm form : report::MODEL_FORMS) {
            for (const Mix& mix : mixes) {
                Tally tally;
                for (std::size_t run = 0; run < truths.size(); ++run) {
                    std::mt19937 engine(static_cast<uint32_t>(run * 7919 + points));
                    std::vector<Measurement> chain;
                    for (double f : sessionFrequencies(truths[run], points)) {
                        Measurement p = recorded(form, truths[run], f);
                        p.amplitudeRatio *= std::exp(mix.ratio * gaussian(engine));
                        p.phaseDeg += mix.phaseDeg * gaussian(engine);
                        chain.push_back(p);
                    }
                    tally.add(report::fitResonance(chain), form, truths[run]);
                }
                char name[96];
                std::snprintf(name, sizeof name, "%2d points, %s, %s", points, formName(form), mix.name);
                tally.print(name);
            }
        }
    }
}

// Chains of 20 points with 1 % and 0.57° of noise whose point nearest f0 reads 30 % high: how
// often it is named, and how often the fit without it covers the truth.
void outlierSet(int runs) {
    const std::vector<Truth> truths = circuits(runs);
    int named = 0, right = 0, covered = 0;
    for (std::size_t run = 0; run < truths.size(); ++run) {
        std::mt19937 engine(static_cast<uint32_t>(run * 7919 + 1));
        std::vector<Measurement> chain;
        for (double f : sessionFrequencies(truths[run], 20)) {
            Measurement p = recorded(ModelForm::SERIES, truths[run], f);
            p.amplitudeRatio *= std::exp(0.01 * gaussian(engine));
            p.phaseDeg += 0.573 * gaussian(engine);
            chain.push_back(p);
        }
        auto nearest = std::min_element(chain.begin(), chain.end(), [&](const Measurement& a, const Measurement& b) {
            return std::fabs(a.frequencyHz - truths[run].f0Hz) < std::fabs(b.frequencyHz - truths[run].f0Hz);
        });
        nearest->amplitudeRatio *= 1.3;
        const report::ResonanceFit fit = report::fitResonance(chain);
        if (fit.verdict != report::Verdict::SUSPECT_POINT) continue;
        ++named;
        if (fit.suspect.frequencyHz == nearest->frequencyHz) ++right;
        if (std::fabs(fit.suspect.f0Hz - truths[run].f0Hz) <= fit.suspect.f0SigmaHz) ++covered;
    }
    std::printf(
        "20 points, series, one 30 %% high at f0: named %5.1f %%, the right one %5.1f %%, f0 without it covered %5.1f "
        "%%\n",
        100.0 * named / runs, 100.0 * right / std::max(named, 1), 100.0 * covered / std::max(named, 1));
}

// The program's own sessions: every run a new stretch of the program's random sequence.
void programSessions(int runs) {
    apparatus::resetSimulation();
    experiment::SignalSet& s = experiment::signalSet;
    for (int i = 0; i < experiment::SAMPLE_COUNT; ++i) s.time[i] = static_cast<float>(2 * i) * experiment::SampleStep;
    // With --frequency-error, for the error the recorded frequencies share.
    const std::array<double, 4> frequencyErrors = {0.0, 3e-4, 5e-4, 1e-3};
    for (int points : {4, 5, 11}) {
        for (experiment::CircuitKind kind : {experiment::CircuitKind::SERIES, experiment::CircuitKind::PARALLEL}) {
            std::array<Tally, 4> tallies;
            const ModelForm form =
                kind == experiment::CircuitKind::SERIES ? ModelForm::SERIES : ModelForm::PARALLEL_SIMULATED;
            for (int16_t circuit = 0; circuit < apparatus::MODEL_CIRCUIT_COUNT; ++circuit) {
                const apparatus::ModelResonance m = apparatus::modelResonance(circuit);
                const Truth truth{m.f0Hz, m.q};
                for (int run = 0; run < runs / apparatus::MODEL_CIRCUIT_COUNT + 1; ++run) {
                    std::vector<Measurement> chain;
                    for (double f : sessionFrequencies(truth, points)) {
                        const apparatus::SimulatedSignals simulated =
                            apparatus::simulateSignals(static_cast<int16_t>(f), circuit);
                        s.input = simulated.input;
                        s.output = simulated.output;
                        experiment::centre(s.input);
                        experiment::centre(s.output);
                        const std::optional<processing::ProcessingResult> r =
                            processing::fitSignalPair(s.time, s.input, s.output, kind);
                        if (r) chain.push_back({r->frequency, r->amplitudeRatio, r->phaseDifference});
                    }
                    for (std::size_t k = 0; k < tallies.size(); ++k) {
                        report::FitOptions options;
                        options.frequencyError = frequencyErrors[k];
                        tallies[k].add(report::fitResonance(chain, options), form, truth);
                    }
                }
            }
            for (std::size_t k = 0; k < tallies.size(); ++k) {
                char name[96];
                std::snprintf(name, sizeof name, "%2d points, program's, %s, f error %.2f %%", points,
                              kind == experiment::CircuitKind::SERIES ? "series" : "parallel",
                              frequencyErrors[k] * 100.0);
                tallies[k].print(name);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const auto start = std::chrono::steady_clock::now();
    elementSets(runs);
    outlierSet(runs);
    programSessions(runs);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.1f s\n", seconds);
    return 0;
}
