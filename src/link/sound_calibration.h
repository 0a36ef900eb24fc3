// The sound card's calibration: per frequency, the gain and phase of input 2 relative to input 1,
// and the volts of one full-scale unit; measured by a sweep, kept in a file of the work folder.
#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <string>

namespace apparatus {

// The sweep: from 50 to 450 Hz in steps of 10 Hz.
constexpr int CALIBRATION_FIRST_HZ = 50;
constexpr int CALIBRATION_STEP_HZ = 10;
constexpr int CALIBRATION_POINTS = 41;
// The file, in the work folder (the current directory).
constexpr const char* CALIBRATION_FILE = "soundcard.cal";
// The generator frequency at which the reference level is read with a voltmeter.
constexpr int REFERENCE_HZ = 200;

struct CalibrationPoint {
    float hertz = 0.0f;
    float gain = 1.0f;   // input 2 reads this many times what input 1 reads of the same voltage
    float phase = 0.0f;  // radians input 2 leads input 1 by, in -π..π
    float loop = 0.0f;   // input 1's amplitude (full scale) per unit of the generator's level; 0: unknown
};

struct SoundCalibration {
    bool valid = false;         // a sweep is in use
    std::string device;         // the capture device it was made with
    double voltsPerUnit = 0.0;  // 0: none typed, signals stay in full-scale units
    uint32_t latencyUs = 0;     // the loop's delay from the generator to the capture; 0: unknown
    std::array<CalibrationPoint, CALIBRATION_POINTS> points{};
};

// The one in use: written by keepCalibration and by loading the file; read by every measurement.
extern SoundCalibration soundCalibration;

// The sine of a known frequency in one channel of interleaved frames, by least squares: its
// phasor (amplitude·e^(j·phase) of amplitude·sin(ω·n/rate + phase)), in full-scale units.
std::complex<double> sinePhasor(const float* interleaved, int frames, int channel, double hertz, double rate);

// The correction at a frequency, interpolated between the sweep's points (held at its ends);
// gain 1, phase 0 and loop 0 without a valid calibration.
CalibrationPoint correctionAt(double hertz);

// The calibration as the file's text, and back; false (calibration unchanged) for a text that is
// not such a file. A file of the first version, without the latency and the loop, still reads.
std::string calibrationText(const SoundCalibration& calibration);
bool parseCalibration(const std::string& text, SoundCalibration& calibration);

// Loads CALIBRATION_FILE into soundCalibration when it was made with the device; false (and no
// calibration in use) otherwise.
bool loadCalibration(const std::string& device);
// Puts a new calibration in use and writes it to CALIBRATION_FILE atomically: 0, or the system's
// error number when the file could not be written (it is in use all the same).
int keepCalibration(const SoundCalibration& calibration);

void resetSoundCalibration();

}  // namespace apparatus
