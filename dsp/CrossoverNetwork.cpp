#include "dsp/CrossoverNetwork.h"

namespace
{
// sqrt (2) as the framework's filter rounds it.
const auto r2 = Lanes ((float) std::sqrt (2.0));

// Lanes 0 and 1 of one register with lanes 2 and 3 of another.
const auto lowLanes = lanes::lowHalf();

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
    return { yH, yB, yL };
}

template <typename State, typename Coefs> inline Lanes runAllpass (State& s, const Coefs& k, Lanes x) noexcept
{
    const auto y = runSection (s, k, x);
    return y.low - r2 * y.band + y.high;
}

// Runs numStages stages over a piece, each stage one sample behind the stage before it, so that the stages of one
// iteration are independent and run side by side instead of waiting on each other. Iteration i runs stage s on sample
// i - s; only the first and last few iterations have stages outside the piece.
template <typename Stage> forcedinline void runStaggered (int numStages, int numSamples, Stage&& stage) noexcept
{
    const auto iteration = [&] (int i, bool checked)
    {
#pragma GCC unroll 8
        for (int s = numStages - 1; s >= 0; --s)
            if (! checked || (i - s >= 0 && i - s < numSamples))
                stage (s, i - s);
    };

    const auto steadyFrom = std::min (numStages - 1, numSamples);
    for (int i = 0; i < steadyFrom; ++i)
        iteration (i, true);
    for (int i = steadyFrom; i < numSamples; ++i)
        iteration (i, false);
    for (int i = std::max (steadyFrom, numSamples); i < numSamples + numStages - 1; ++i)
        iteration (i, true);
}

// Band b at sample j from lanes 0-1 (or 2-3) of a register.
template <bool Stereo> struct BandWriter
{
    const std::array<float*, numBands>& left;
    const std::array<float*, numBands>& right;

    forcedinline void write (size_t band, int j, Lanes pair, bool upperLanes) const noexcept
    {
        alignas (16) float v[numLanes];
        pair.copyToRawArray (v);
        const auto lane = upperLanes ? 2 : 0;
        left[band][j] = v[lane];
        if constexpr (Stereo)
            right[band][j] = v[lane + 1];
    }
};
} // namespace

void CrossoverNetwork::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0;
    setFrequencies (frequenciesHz.data());
    reset();
}

std::array<float, numCrossovers> CrossoverNetwork::clampFrequencies (const float requestedHz[numCrossovers],
                                                                     double rate) noexcept
{
    std::array<float, numCrossovers> f {};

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
    std::array<std::array<float, 3>, numCrossovers> gr2h {};

    for (size_t k = 0; k < gr2h.size(); ++k)
    {
        // The same rounding steps as the framework's filter.
        const auto g = (float) std::tan (juce::MathConstants<double>::pi * frequenciesHz[k] / sampleRate);
        const auto h = (float) (1.0 / (1.0 + root2 * g + g * g));
        gr2h[k] = { g, root2 + g, h };
        crossoverCoefficients[k] = { Lanes (g), Lanes (root2 + g), Lanes (h) };
    }

    // Lanes 0-1 at crossover a, lanes 2-3 at crossover b.
    const auto pair = [&gr2h] (size_t a, size_t b) -> Coefficients
    {
        const auto lane = [&] (size_t i) { return lanes::make (gr2h[a][i], gr2h[a][i], gr2h[b][i], gr2h[b][i]); };
        return { lane (0), lane (1), lane (2) };
    };

    // The last step of each chain has one band left; its other lanes run on silence.
    lowChainCoefficients = { pair (1, 2), pair (2, 3), pair (3, 4), pair (4, 4) };
    highChainCoefficients = { pair (3, 4), pair (4, 4) };
}

void CrossoverNetwork::split (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float> bands[numBands],
                              int numSamples) noexcept
{
    const auto numChannels = std::min (input.getNumChannels(), 2);

    if (numChannels < 1)
        return;

    const auto stereo = numChannels > 1;
    std::array<float*, numBands> left {}, right {};

    for (size_t b = 0; b < (size_t) numBands; ++b)
    {
        left[b] = bands[b].getWritePointer (0);
        right[b] = stereo ? bands[b].getWritePointer (1) : nullptr;
    }

    for (int start = 0; start < numSamples; start += pieceLength)
    {
        const auto* inLeft = input.getReadPointer (0) + start;
        const auto* inRight = stereo ? input.getReadPointer (1) + start : nullptr;
        auto piece = std::min (pieceLength, numSamples - start);

        std::array<float*, numBands> outLeft {}, outRight {};
        for (size_t b = 0; b < (size_t) numBands; ++b)
        {
            outLeft[b] = left[b] + start;
            outRight[b] = stereo ? right[b] + start : nullptr;
        }

        if (stereo)
            splitPiece<true> (inLeft, inRight, outLeft, outRight, piece);
        else
            splitPiece<false> (inLeft, inRight, outLeft, outRight, piece);
    }

    for (auto* set : { &firstSections, &secondSections })
        for (auto& s : *set)
            s = { lanes::snapToZero (s.s1), lanes::snapToZero (s.s2) };

    for (auto& s : lowChain)
        s = { lanes::snapToZero (s.s1), lanes::snapToZero (s.s2) };

    for (auto& s : highChain)
        s = { lanes::snapToZero (s.s1), lanes::snapToZero (s.s2) };
}

template <bool Stereo>
void CrossoverNetwork::splitPiece (const float* left, const float* right, std::array<float*, numBands> leftOut,
                                   std::array<float*, numBands> rightOut, int numSamples) noexcept
{
    // Each chain works on its states as locals: the band outputs are plain floats, which the compiler must otherwise
    // assume may overwrite them.
    runCrossoverChain<Stereo> (left, right, leftOut, rightOut, numSamples);
    runAllpassChains<Stereo> (leftOut, rightOut, numSamples);
}

// The crossover chain: crossover k takes the remainder above crossover k - 1. Every register holds
// {low-pass left, right, high-pass left, right}; a crossover's outputs are {band k, remainder}.
template <bool Stereo>
void CrossoverNetwork::runCrossoverChain (const float* left, const float* right, std::array<float*, numBands> leftOut,
                                          std::array<float*, numBands> rightOut, int numSamples) noexcept
{
    const BandWriter<Stereo> out { leftOut, rightOut };
    auto first = firstSections;
    auto second = secondSections;
    const auto coefficients = crossoverCoefficients;
    std::array<Lanes, numCrossovers> remainder {};

    runStaggered (numCrossovers, numSamples,
                  [&] (int k, int j)
                  {
        const auto x = k == 0 ? lanes::make (left[j], Stereo ? right[j] : 0.0f, left[j], Stereo ? right[j] : 0.0f)
                              : remainder[(size_t) k];
        const auto& c = coefficients[(size_t) k];
        const auto y1 = runSection (first[(size_t) k], c, x);
        const auto y2 = runSection (second[(size_t) k], c, lanes::select (lowLanes, y1.low, y1.high));
        const auto y = lanes::select (lowLanes, y2.low, y2.high);

        if (k + 1 < numCrossovers)
        {
            crossoverOutputs[(size_t) j][(size_t) k] = y;
            remainder[(size_t) k + 1] = lanes::highHalfTwice (y);
        }
        else
        {
            out.write (numBands - 2, j, y, false);
            out.write (numBands - 1, j, y, true);
        }
    });

    firstSections = first;
    secondSections = second;
}

// An all-pass at each higher crossover puts each band back in phase with the ones above it. Bands 0 and 1 share a
// register (four steps), as do bands 2 and 3 (two steps); a band whose chain has ended leaves before the last step,
// which then runs its lanes on silence. The chain of bands 2 and 3 runs alongside the first two steps of the other.
template <bool Stereo>
void CrossoverNetwork::runAllpassChains (std::array<float*, numBands> leftOut, std::array<float*, numBands> rightOut,
                                         int numSamples) noexcept
{
    const BandWriter<Stereo> out { leftOut, rightOut };
    auto low = lowChain;
    auto high = highChain;
    const auto lowCoefficients = lowChainCoefficients;
    const auto highCoefficients = highChainCoefficients;
    std::array<Lanes, lowChainSteps> lowCarry {};
    Lanes highCarry (0.0f);

    runStaggered (lowChainSteps, numSamples,
                  [&] (int step, int j)
                  {
        const auto& rows = crossoverOutputs[(size_t) j];
        auto x = step == 0 ? lanes::lowHalves (rows[0], rows[1]) : lowCarry[(size_t) step];
        if (step == lowChainSteps - 1)
            x = x & lowLanes;

        const auto y = runAllpass (low[(size_t) step], lowCoefficients[(size_t) step], x);

        if (step == lowChainSteps - 2)
            out.write (1, j, y, true);

        if (step == lowChainSteps - 1)
            out.write (0, j, y, false);
        else
            lowCarry[(size_t) step + 1] = y;

        if (step == 0)
        {
            const auto z = runAllpass (high[0], highCoefficients[0], lanes::lowHalves (rows[2], rows[3]));
            out.write (3, j, z, true);
            highCarry = z;
        }
        else if (step == 1)
        {
            out.write (2, j, runAllpass (high[1], highCoefficients[1], highCarry & lowLanes), false);
        }
    });

    lowChain = low;
    highChain = high;
}

void CrossoverNetwork::reset() noexcept
{
    const auto zero = Section { Lanes (0.0f), Lanes (0.0f) };

    firstSections.fill (zero);
    secondSections.fill (zero);
    lowChain.fill (zero);
    highChain.fill (zero);
}
