/*
 * Measures float signals: level with peak and rms, onset and divergence positions with firstAbove
 * and firstDifference, frequency with pitchHz and zeroCrossingHz, and interval with semitones.
 * Each vector overload forwards to its pointer-and-length form. The functions keep no state, and
 * an empty input gives 0 (or -1 for the position finders, or 0 Hz).
 */
#include "AudioMeasure.h"

#include <algorithm>
#include <cmath>

namespace VXTest
{
float peak(const float* x, std::size_t n)
{
    float p = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        p = std::fmax(p, std::fabs(x[i]));
    return p;
}

float peak(const std::vector<float>& x) { return peak(x.data(), x.size()); }

double rms(const float* x, std::size_t n)
{
    if (n == 0)
        return 0.0;
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        s += double(x[i]) * x[i];
    return std::sqrt(s / double(n));
}

double rms(const std::vector<float>& x) { return rms(x.data(), x.size()); }

long firstAbove(const float* x, std::size_t n, float threshold)
{
    for (std::size_t i = 0; i < n; ++i)
        if (std::fabs(x[i]) > threshold)
            return long(i);
    return -1;
}

long firstAbove(const std::vector<float>& x, float threshold) { return firstAbove(x.data(), x.size(), threshold); }

long firstDifference(const std::vector<float>& leftA, const std::vector<float>& rightA,
                     const std::vector<float>& leftB, const std::vector<float>& rightB)
{
    // Samples are compared only up to the shortest of the four vectors.
    const std::size_t n = std::min({ leftA.size(), rightA.size(), leftB.size(), rightB.size() });
    for (std::size_t i = 0; i < n; ++i)
        if (leftA[i] != leftB[i] || rightA[i] != rightB[i])
            return long(i);
    const bool sameLength = leftA.size() == leftB.size() && rightA.size() == rightB.size();
    // With equal lengths and no mismatch the result is -1; otherwise it is the shorter length,
    // e.g. 90 when leftB and rightB hold 90 samples and the A vectors hold 100.
    return sameLength ? -1 : long(n);
}

double pitchHz(const float* x, std::size_t n, double sampleRate, double minHz, double maxHz)
{
    // Lags are whole sample counts: at 48000 Hz with the 30..4000 Hz defaults minLag is 12 and
    // maxLag is 1600, so n must be at least 3202 or the result is 0.
    const std::size_t minLag = std::size_t(sampleRate / maxHz);
    const std::size_t maxLag = std::size_t(sampleRate / minHz);
    if (n < 2 * maxLag + 2 || minLag < 1)
        return 0.0;
    double mean = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        mean += x[i];
    mean /= double(n);
    // One slot beyond maxLag is filled, so the peak test at maxLag has a right-hand neighbour.
    std::vector<double> r(maxLag + 2, 0.0);
    // Every lag uses the same window length; the last index read, len - 1 + maxLag + 1, is n - 1.
    const std::size_t len = n - maxLag - 1;
    for (std::size_t lag = minLag; lag <= maxLag + 1; ++lag)
    {
        double num = 0.0, e0 = 0.0, e1 = 0.0;
        for (std::size_t i = 0; i < len; ++i)
        {
            const double a = x[i] - mean, b = x[i + lag] - mean;
            num += a * b;
            e0 += a * a;
            e1 += b * b;
        }
        // Normalised correlation lies in -1..1, and a window with no energy left after removing
        // the mean scores 0 instead of dividing by zero.
        r[lag] = (e0 > 0.0 && e1 > 0.0) ? num / std::sqrt(e0 * e1) : 0.0;
    }
    // Take the first lag whose correlation comes close to the best one: avoids octave-down errors.
    double best = 0.0;
    for (std::size_t lag = minLag; lag <= maxLag; ++lag)
        best = std::fmax(best, r[lag]);
    if (best <= 0.0)
        return 0.0;
    // Starting one lag above minLag gives the peak test a left-hand neighbour.
    for (std::size_t lag = minLag + 1; lag <= maxLag; ++lag)
    {
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1])
        {
            // Parabolic interpolation around the peak.
            const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            const double denom = a - 2.0 * b + c;
            // Vertex of the parabola through the three correlations; a flat triple gives a zero
            // denominator and no shift.
            const double shift = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;
            return sampleRate / (double(lag) + shift);
        }
    }
    // No local peak came within 90% of the best, so no pitch is reported.
    return 0.0;
}

double pitchHz(const std::vector<float>& x, double sampleRate, double minHz, double maxHz)
{
    return pitchHz(x.data(), x.size(), sampleRate, minHz, maxHz);
}

double zeroCrossingHz(const float* x, std::size_t n, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = 1; i < n; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            // Linear interpolation between the two samples: -0.2 then 0.6 puts the crossing a
            // quarter of the way, at i - 1 + 0.25.
            const double frac = double(-x[i - 1]) / double(x[i] - x[i - 1]);
            const double at = double(i - 1) + frac;
            // The first crossing is the reference, and each later crossing adds one whole period.
            if (first < 0.0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    }
    if (crossings < 1)
        return 0.0;
    // Periods per sample span times the rate: crossings at 0, 100 and 200 give 2 periods over 200
    // samples, 48000 * 2 / 200 = 240 Hz.
    return sampleRate * crossings / (last - first);
}

// 12 * log2 of the ratio: 880 Hz against 440 Hz gives 12, and a negative result means hzA is
// lower.
double semitones(double hzA, double hzB) { return 12.0 * std::log2(hzA / hzB); }
} // namespace VXTest
