#pragma once

#include "dsp/BandLayout.h"
#include "dsp/Lanes.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

/** Splits audio into six bands at five crossovers with fourth-order Linkwitz-Riley filters. Every band below the top
    one also passes an all-pass at each higher crossover, so the six bands sum back to an all-pass of the input.

    The filters are the framework's Linkwitz-Riley topology (two state-variable sections per low- or high-pass, one
    per all-pass), computed in the same order and precision as juce::dsp::LinkwitzRileyFilter so that the output is
    the same to the bit. They are written out here so that independent sections share a register's four lanes: a
    crossover's low- and high-pass side by side for both channels, and two bands' all-pass chains side by side.
*/
class CrossoverNetwork
{
public:
    /** Lowest crossover and the smallest gap between neighbours, in Hz. */
    static constexpr float minFrequencyHz = audibleLowHz;
    static constexpr float minSpacingHz = 20.0f;
    static constexpr float maxRequestedHz = audibleHighHz;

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
    // Four lanes: {left, right} of one path and {left, right} of another.
    struct Coefficients
    {
        Lanes g, r2PlusG, h;
    };

    // One state-variable section per lane: two integrators.
    struct Section
    {
        Lanes s1, s2;
    };

    // Per crossover: the low-pass in lanes 0-1 and the high-pass in lanes 2-3. Both first sections see the same
    // input and hold the same state, as the framework's two filters do.
    std::array<Section, numCrossovers> firstSections {}, secondSections {};
    std::array<Coefficients, numCrossovers> crossoverCoefficients {};

    // All-pass chains, one step per section: bands 0 and 1 (crossovers 1-4 and 2-4), bands 2 and 3 (3-4 and 4).
    static_assert (numBands == 6, "the all-pass chains and the split's lanes are laid out for six bands");
    static constexpr int lowChainSteps = 4, highChainSteps = 2;
    std::array<Section, lowChainSteps> lowChain {};
    std::array<Section, highChainSteps> highChain {};
    std::array<Coefficients, lowChainSteps> lowChainCoefficients {};
    std::array<Coefficients, highChainSteps> highChainCoefficients {};

    // The split runs in pieces: the crossover chain for a piece, then the all-pass chains for it. Crossover k's
    // outputs {band k, remainder} for each sample of the piece wait here for the all-pass chains.
    static constexpr int pieceLength = 64;
    std::array<std::array<Lanes, numCrossovers - 1>, pieceLength> crossoverOutputs {};

    // A piece and its steps: the crossover chain fills the top two bands and crossoverOutputs, the all-pass chains
    // take the other four bands from there. The right channel's pointers are null in mono.
    template <bool Stereo>
    void splitPiece (const float* left, const float* right, std::array<float*, numBands> leftOut,
                     std::array<float*, numBands> rightOut, int numSamples) noexcept;
    template <bool Stereo>
    void runCrossoverChain (const float* left, const float* right, std::array<float*, numBands> leftOut,
                            std::array<float*, numBands> rightOut, int numSamples) noexcept;
    template <bool Stereo>
    void runAllpassChains (std::array<float*, numBands> leftOut, std::array<float*, numBands> rightOut,
                           int numSamples) noexcept;

    std::array<float, numCrossovers> frequenciesHz = crossoverDefaultsHz;
    double sampleRate = 44100.0;
};
