#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

/** Splits audio into six bands at five crossovers with fourth-order Linkwitz-Riley filters. Every band below the top
    one also passes an all-pass at each higher crossover, so the six bands sum back to an all-pass of the input.

    The filters are the framework's Linkwitz-Riley topology (two state-variable sections per low- or high-pass, one
    per all-pass), computed in the same order and precision as juce::dsp::LinkwitzRileyFilter so that the output is
    the same to the bit. They are written out here so that the whole network runs inline, both channels at once, and
    a crossover's low- and high-pass share their first section, whose state is the same in both.
*/
class CrossoverNetwork
{
public:
    static constexpr int numCrossovers = 5;
    static constexpr int numBands = 6;

    /** Lowest crossover and the smallest gap between neighbours, in Hz. */
    static constexpr float minFrequencyHz = 20.0f;
    static constexpr float minSpacingHz = 20.0f;
    static constexpr float maxRequestedHz = 20000.0f;

    /** Highest cutoff as a share of the sample rate; the filters lose their meaning at half the rate. */
    static constexpr double maxShareOfSampleRate = 0.49;

    /** Prepares the network for up to two channels and clears it. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Clamps and spaces the five frequencies (low to high) and sets every filter's cutoff. */
    void setFrequencies (const float requestedHz[numCrossovers]);

    /** Writes the six bands for the first min (input channels, 2) channels. */
    void split (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float> bands[numBands],
                int numSamples) noexcept;

    /** Clears the state of every filter. */
    void reset() noexcept;

    /** The cutoffs in use, low to high. */
    const std::array<float, numCrossovers>& getFrequencies() const noexcept { return frequenciesHz; }

    /** The cutoffs that setFrequencies would choose at this sample rate: at least 20 Hz, each at least 20 Hz above
        the one below, at most 20 kHz unless pushed up by the spacing, and all below half the sample rate.
    */
    static std::array<float, numCrossovers> clampFrequencies (const float requestedHz[numCrossovers],
                                                              double sampleRate) noexcept;

private:
    using Lanes = juce::dsp::SIMDRegister<float>; // lane 0 left, lane 1 right

    struct Coefficients
    {
        Lanes g, r2PlusG, h;
    };

    // One state-variable section: two integrators per channel.
    struct Section
    {
        Lanes s1, s2;
    };

    struct Crossover
    {
        Section shared;    // the first section of both the low- and the high-pass
        Section lowSecond; // second section of the low-pass
        Section highSecond;
    };

    std::array<Coefficients, numCrossovers> coefficients{};
    std::array<Crossover, numCrossovers> crossovers{};

    // allpass[j][k], j < k: band j compensated for crossover k. The other entries are never used.
    std::array<std::array<Section, numCrossovers>, numCrossovers> allpass{};

    std::array<float, numCrossovers> frequenciesHz{120.0f, 350.0f, 1000.0f, 3500.0f, 10000.0f};
    double sampleRate = 44100.0;
};
