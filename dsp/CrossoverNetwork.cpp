#include "dsp/CrossoverNetwork.h"

namespace
{
using Lanes = juce::dsp::SIMDRegister<float>;

// sqrt (2) as the framework's filter rounds it.
const auto r2 = Lanes::expand ((float) std::sqrt (2.0));

// The state-variable section of the framework's Linkwitz-Riley filter, term for term.
struct SectionOutputs
{
    Lanes high, band, low;
};

template <typename State, typename Coefs> inline SectionOutputs runSection (State& s, const Coefs& k, Lanes x) noexcept
{
    const auto yH = (x - k.r2PlusG * s.s1 - s.s2) * k.h;
    const auto yB = k.g * yH + s.s1;
    s.s1 = k.g * yH + yB;
    const auto yL = k.g * yB + s.s2;
    s.s2 = k.g * yB + yL;
    return {yH, yB, yL};
}

void snapToZero (Lanes& v) noexcept
{
    for (size_t i = 0; i < Lanes::size(); ++i)
    {
        auto x = v.get (i);
        juce::dsp::util::snapToZero (x);
        v.set (i, x);
    }
}
} // namespace

void CrossoverNetwork::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0;
    setFrequencies (frequenciesHz.data());
    reset();
}

std::array<float, CrossoverNetwork::numCrossovers>
CrossoverNetwork::clampFrequencies (const float requestedHz[numCrossovers], double rate) noexcept
{
    std::array<float, numCrossovers> f{};

    // Written so that a NaN request takes the lower bound.
    f[0] = requestedHz[0] >= minFrequencyHz ? std::min (requestedHz[0], maxRequestedHz) : minFrequencyHz;

    for (size_t i = 1; i < f.size(); ++i)
    {
        const auto lower = f[i - 1] + minSpacingHz;
        f[i] = requestedHz[i] >= lower ? std::min (requestedHz[i], maxRequestedHz) : lower;
    }

    // Keep every cutoff below half the sample rate with the order and spacing intact: the top one may reach the
    // ceiling, each one below stays a spacing lower.
    const auto ceilingHz = (float) ((rate > 0.0 ? rate : 44100.0) * maxShareOfSampleRate);

    for (size_t i = 0; i < f.size(); ++i)
        f[i] = std::min (f[i], ceilingHz - minSpacingHz * (float) (f.size() - 1 - i));

    return f;
}

void CrossoverNetwork::setFrequencies (const float requestedHz[numCrossovers])
{
    frequenciesHz = clampFrequencies (requestedHz, sampleRate);

    const auto root2 = (float) std::sqrt (2.0);

    for (size_t k = 0; k < coefficients.size(); ++k)
    {
        // The same rounding steps as the framework's filter.
        const auto g = (float) std::tan (juce::MathConstants<double>::pi * frequenciesHz[k] / sampleRate);
        const auto h = (float) (1.0 / (1.0 + root2 * g + g * g));

        coefficients[k] = {Lanes::expand (g), Lanes::expand (root2 + g), Lanes::expand (h)};
    }
}

void CrossoverNetwork::split (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float> bands[numBands],
                              int numSamples) noexcept
{
    const auto numChannels = std::min (input.getNumChannels(), 2);

    if (numChannels < 1)
        return;

    const auto stereo = numChannels > 1;
    const float* in[2]{input.getReadPointer (0), input.getReadPointer (stereo ? 1 : 0)};
    std::array<float*, numBands> left{}, right{};

    for (size_t b = 0; b < (size_t) numBands; ++b)
    {
        left[b] = bands[b].getWritePointer (0);
        right[b] = stereo ? bands[b].getWritePointer (1) : nullptr;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        auto remainder = Lanes::expand (0.0f);
        remainder.set (0, in[0][i]);
        if (stereo)
            remainder.set (1, in[1][i]);

        std::array<Lanes, numBands> out;

        for (size_t k = 0; k < (size_t) numCrossovers; ++k)
        {
            auto& xo = crossovers[k];
            const auto& c = coefficients[k];
            const auto first = runSection (xo.shared, c, remainder);
            out[k] = runSection (xo.lowSecond, c, first.low).low;
            remainder = runSection (xo.highSecond, c, first.high).high;
        }

        out[numBands - 1] = remainder;

        // An all-pass at each higher crossover puts each band back in phase with the ones above it.
        for (size_t j = 0; j + 1 < (size_t) numCrossovers; ++j)
        {
            for (size_t k = j + 1; k < (size_t) numCrossovers; ++k)
            {
                const auto y = runSection (allpass[j][k], coefficients[k], out[j]);
                out[j] = y.low - r2 * y.band + y.high;
            }
        }

        for (size_t b = 0; b < (size_t) numBands; ++b)
        {
            left[b][i] = out[b].get (0);
            if (stereo)
                right[b][i] = out[b].get (1);
        }
    }

    for (auto& xo : crossovers)
        for (auto* s : {&xo.shared, &xo.lowSecond, &xo.highSecond})
            for (auto* v : {&s->s1, &s->s2})
                snapToZero (*v);

    for (size_t j = 0; j + 1 < (size_t) numCrossovers; ++j)
        for (size_t k = j + 1; k < (size_t) numCrossovers; ++k)
            for (auto* v : {&allpass[j][k].s1, &allpass[j][k].s2})
                snapToZero (*v);
}

void CrossoverNetwork::reset() noexcept
{
    const auto zero = Section{Lanes::expand (0.0f), Lanes::expand (0.0f)};

    for (auto& xo : crossovers)
        xo = {zero, zero, zero};

    for (auto& row : allpass)
        row.fill (zero);
}
