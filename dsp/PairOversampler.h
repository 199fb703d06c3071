#pragma once

#include "dsp/Lanes.h"

#include <vector>

/** 2x or 4x oversampling of four signals side by side (two bands, left and right), with the framework's half-band
    polyphase IIR filters at maximum quality: the same coefficients, order of stages and arithmetic per signal as
    juce::dsp::Oversampling, so the output and the latency are those of the framework's oversampler, to the bit.

    A frame is one Lanes value: the four signals at one sample time.
*/
class PairOversampler
{
public:
    /** Designs the filters for 2^factorExponent (1 or 2) times oversampling and sizes the buffers. Allocates. */
    void prepare (int factorExponent, int maxBlockSize);

    /** Clears the filter states. */
    void reset() noexcept;

    /** Upsamples n frames; returns the n << factorExponent upsampled frames, which the caller may change in place
        before processDown.
    */
    Lanes* processUp (const Lanes* input, int n) noexcept;

    /** Filters and decimates the upsampled frames back to n frames. */
    void processDown (Lanes* output, int n) noexcept;

    /** The framework oversampler's latency in samples at this factor (fractional). */
    static double latencyInSamples (int factorExponent);

private:
    // One 2x stage: two cascades of first-order all-passes in polyphase form each way.
    struct Stage
    {
        std::vector<Lanes> upCoefficients, downCoefficients;
        size_t upDirect = 0, downDirect = 0; // the first ones run on the direct path, the rest on the delayed one
        std::vector<Lanes> upState, downState;
        Lanes downDelay;
        std::vector<Lanes> upsampled; // this stage's output going up, its input coming down
    };

    std::vector<Stage> stages;
};
