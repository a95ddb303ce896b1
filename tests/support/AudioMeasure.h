#pragma once
#include <cstddef>
#include <vector>

// Measurements on rendered audio, shared by every test program.
namespace VXTest
{
float peak(const float* x, std::size_t n);
float peak(const std::vector<float>& x);
double rms(const float* x, std::size_t n);
double rms(const std::vector<float>& x);

// Index of the first sample whose magnitude exceeds threshold, or -1.
long firstAbove(const float* x, std::size_t n, float threshold);
long firstAbove(const std::vector<float>& x, float threshold);

// The first sample at which two stereo renderings differ in either channel, bit for bit, or -1 where they
// are identical; where one is longer, the first sample the other lacks.
long firstDifference(const std::vector<float>& leftA, const std::vector<float>& rightA,
                     const std::vector<float>& leftB, const std::vector<float>& rightB);

// Fundamental frequency in Hz estimated by normalised autocorrelation over lags for minHz..maxHz.
double pitchHz(const float* x, std::size_t n, double sampleRate, double minHz = 30.0, double maxHz = 4000.0);
double pitchHz(const std::vector<float>& x, double sampleRate, double minHz = 30.0, double maxHz = 4000.0);

// Frequency from upward zero crossings (good for clean, single-partial signals).
double zeroCrossingHz(const float* x, std::size_t n, double sampleRate);

// Semitone distance between two frequencies.
double semitones(double hzA, double hzB);
} // namespace VXTest
