#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

/** Plain references, signals and measurements for the audio tests; nothing here shares code with the engine. */
namespace dsp_test
{
/** The response of a signal at one frequency, by a plain DFT sum in double precision. */
inline std::complex<double> dft (const std::vector<float>& x, double frequencyHz, double sampleRate)
{
    std::complex<double> sum {};
    const auto w = -2.0 * M_PI * frequencyHz / sampleRate;

    for (size_t n = 0; n < x.size(); ++n)
        sum += (double) x[n] * std::polar (1.0, w * (double) n);

    return sum;
}

/** Magnitude in dB of a response at one frequency. */
inline double magnitudeDb (const std::vector<float>& response, double frequencyHz, double sampleRate)
{
    return 20.0 * std::log10 (std::abs (dft (response, frequencyHz, sampleRate)));
}

/** Frequencies spaced evenly on a log scale, both ends included. */
inline std::vector<double> logFrequencies (double lowHz, double highHz, int count)
{
    std::vector<double> f;
    for (int i = 0; i < count; ++i)
        f.push_back (lowHz * std::pow (highHz / lowHz, (double) i / (count - 1)));
    return f;
}

inline std::vector<float> sine (double frequencyHz, double sampleRate, int length, float amplitude, double phase = 0.0)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * M_PI * frequencyHz * i / sampleRate + phase);
    return x;
}

inline std::vector<float> noise (int length, float amplitude, unsigned seed)
{
    std::minstd_rand random (seed);
    std::uniform_real_distribution<float> u (-amplitude, amplitude);
    std::vector<float> x ((size_t) length);
    for (auto& v : x)
        v = u (random);
    return x;
}

inline double toDb (double linear) { return 20.0 * std::log10 (linear); }

inline double rms (const std::vector<float>& x, size_t from = 0, size_t to = 0)
{
    to = to == 0 ? x.size() : to;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) std::max<size_t> (1, to - from));
}

/** The largest third difference |x[n] - 3 x[n-1] + 3 x[n-2] - x[n-3]| for n in [from, to): small on a clean tone,
    large where the signal or its slope jumps.
*/
inline double largestThirdDifference (const std::vector<float>& x, size_t from, size_t to)
{
    double largest = 0.0;
    for (size_t n = std::max<size_t> (from, 3); n < to; ++n)
        largest = std::max (largest, std::abs ((double) x[n] - 3.0 * x[n - 1] + 3.0 * x[n - 2] - (double) x[n - 3]));
    return largest;
}

/** The all-pass that six Linkwitz-Riley bands sum to: one second-order all-pass (Q = 1/sqrt 2) per crossover,
    designed by the bilinear transform with the cutoff prewarped, run in double precision.
*/
inline std::vector<float> crossoverAllPass (const std::vector<float>& x, const std::vector<double>& crossoversHz,
                                            double sampleRate)
{
    std::vector<double> y (x.begin(), x.end());

    for (const auto hz : crossoversHz)
    {
        const auto k = std::tan (M_PI * hz / sampleRate);
        const auto r = std::sqrt (2.0) * k;
        const auto a0 = 1.0 + r + k * k;
        const double b[3] { (1.0 - r + k * k) / a0, (2.0 * k * k - 2.0) / a0, 1.0 };
        const double a[2] { (2.0 * k * k - 2.0) / a0, (1.0 - r + k * k) / a0 };
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        for (auto& v : y)
        {
            const auto out = b[0] * v + b[1] * x1 + b[2] * x2 - a[0] * y1 - a[1] * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = out;
            v = out;
        }
    }

    return { y.begin(), y.end() };
}

/** Group delay in samples of the response y relative to the reference response r, near a frequency. */
inline double relativeGroupDelay (const std::vector<float>& y, const std::vector<float>& r, double frequencyHz,
                                  double sampleRate)
{
    constexpr double stepHz = 2.0;
    const auto phase = [&] (double f) { return std::arg (dft (y, f, sampleRate) / dft (r, f, sampleRate)); };
    auto difference = phase (frequencyHz + stepHz) - phase (frequencyHz);
    difference = std::remainder (difference, 2.0 * M_PI);
    return -difference / (2.0 * M_PI * stepHz) * sampleRate;
}

/** The lag (0..maxLag) at which y best matches x, by cross-correlation. */
inline int bestLag (const std::vector<float>& x, const std::vector<float>& y, int maxLag)
{
    int best = 0;
    double bestSum = -1.0e300;

    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (size_t n = (size_t) lag; n < y.size(); ++n)
            sum += (double) y[n] * x[n - (size_t) lag];

        if (sum > bestSum)
        {
            bestSum = sum;
            best = lag;
        }
    }

    return best;
}
} // namespace dsp_test
