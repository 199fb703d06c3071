#pragma once

#include <cmath>
#include <complex>
#include <vector>

/** Plain references and signals for the DSP tests: nothing here shares code with the engine. */
namespace dsp_test
{
/** Magnitude in dB of a response at one frequency, by a plain DFT sum in double precision. */
inline double magnitudeDb (const std::vector<float>& response, double frequencyHz, double sampleRate)
{
    std::complex<double> sum{};
    const auto w = -2.0 * M_PI * frequencyHz / sampleRate;

    for (size_t n = 0; n < response.size(); ++n)
        sum += (double) response[n] * std::polar (1.0, w * (double) n);

    return 20.0 * std::log10 (std::abs (sum));
}

/** Frequencies spaced evenly on a log scale, both ends included. */
inline std::vector<double> logFrequencies (double lowHz, double highHz, int count)
{
    std::vector<double> f;
    for (int i = 0; i < count; ++i)
        f.push_back (lowHz * std::pow (highHz / lowHz, (double) i / (count - 1)));
    return f;
}

inline std::vector<float> sine (double frequencyHz, double sampleRate, int length, float amplitude)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * M_PI * frequencyHz * i / sampleRate);
    return x;
}

inline double toDb (double linear)
{
    return 20.0 * std::log10 (linear);
}
} // namespace dsp_test
