/*
 * Oversamples four side-by-side signals through a chain of 2x half-band stages built from the
 * framework's polyphase all-pass designs. prepare designs each stage's up and down coefficients
 * and sizes its buffer. processUp then runs the stages in order, each writing twice its input's
 * frames into its own buffer. processDown runs them in reverse, writing half as many frames into
 * the previous stage's buffer or the caller's output. Filter states and the down delay carry
 * across blocks until reset, so blocks must arrive in order.
 */
#include "dsp/PairOversampler.h"

namespace
{
// The framework's stage design at maximum quality: stage n halves the transition width for the first stage and
// raises the stopband attenuation by 10 dB per stage.
struct StageDesign
{
    float transitionUp, stopbandUpDb, transitionDown, stopbandDownDb;
};

// Stage 0 gets half the transition widths; for example, n = 1 gives 0.10 and -80 dB going up, and
// 0.12 and -65 dB going down.
StageDesign designOf (size_t n)
{
    const auto first = n == 0 ? 0.5f : 1.0f;
    return { 0.10f * first, -90.0f + 10.0f * (float) n, 0.12f * first, -75.0f + 10.0f * (float) n };
}

// The all-pass coefficients in the order the framework runs them: the direct path, then the delayed path without its
// leading delay.
std::vector<Lanes> coefficientsOf (float transition, float stopbandDb, size_t& direct)
{
    auto structure =
        juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transition, stopbandDb);
    std::vector<Lanes> c;

    for (int i = 0; i < structure.directPath.size(); ++i)
        c.push_back (Lanes (structure.directPath.getObjectPointer (i)->coefficients[0]));

    for (int i = 1; i < structure.delayedPath.size(); ++i)
        c.push_back (Lanes (structure.delayedPath.getObjectPointer (i)->coefficients[0]));

    // The direct path gets the larger half of the count, so 5 coefficients give 3 direct and 2
    // delayed.
    direct = c.size() - c.size() / 2;
    return c;
}

// One first-order all-pass section per coefficient, in cascade, as the framework computes it.
inline Lanes cascade (const Lanes* coefficients, Lanes* state, size_t count, Lanes x) noexcept
{
    for (size_t n = 0; n < count; ++n)
    {
        const auto y = coefficients[n] * x + state[n];
        // The state carries x - c y to the next sample, so each section is (c + z^-1) / (1 + c
        // z^-1).
        state[n] = x - coefficients[n] * y;
        x = y;
    }

    return x;
}

void snapToZero (std::vector<Lanes>& state) noexcept
{
    for (auto& s : state)
        s = lanes::snapToZero (s);
}
} // namespace

void PairOversampler::prepare (int factorExponent, int maxBlockSize)
{
    stages.clear();
    stages.resize ((size_t) factorExponent);
    // Each stage's buffer holds twice the previous stage's frames, so a block of 64 gives 128 and
    // then 256; n passed to processUp must not exceed maxBlockSize.
    auto length = (size_t) std::max (maxBlockSize, 1);

    for (size_t n = 0; n < stages.size(); ++n)
    {
        auto& stage = stages[n];
        const auto design = designOf (n);
        stage.upCoefficients = coefficientsOf (design.transitionUp, design.stopbandUpDb, stage.upDirect);
        stage.downCoefficients = coefficientsOf (design.transitionDown, design.stopbandDownDb, stage.downDirect);
        stage.upState.resize (stage.upCoefficients.size());
        stage.downState.resize (stage.downCoefficients.size());
        length *= 2;
        stage.upsampled.resize (length);
    }

    reset();
}

void PairOversampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        std::fill (stage.upState.begin(), stage.upState.end(), Lanes (0.0f));
        std::fill (stage.downState.begin(), stage.downState.end(), Lanes (0.0f));
        stage.downDelay = Lanes (0.0f);
    }
}

Lanes* PairOversampler::processUp (const Lanes* input, int n) noexcept
{
    for (auto& stage : stages)
    {
        const auto* c = stage.upCoefficients.data();
        auto* state = stage.upState.data();
        const auto direct = stage.upDirect;
        const auto delayed = stage.upCoefficients.size() - direct;
        auto* out = stage.upsampled.data();

        for (int i = 0; i < n; ++i)
        {
            // From the same input frame, the direct path yields the even output frame and the
            // delayed path the odd one.
            out[2 * i] = cascade (c, state, direct, input[i]);
            out[2 * i + 1] = cascade (c + direct, state + direct, delayed, input[i]);
        }

        // The states are snapped once per block, after all of its frames, not after each sample.
        snapToZero (stage.upState);
        input = out;
        n *= 2;
    }

    return stages.back().upsampled.data();
}

void PairOversampler::processDown (Lanes* output, int n) noexcept
{
    for (size_t s = stages.size(); s-- > 0;)
    {
        auto& stage = stages[s];
        const auto* c = stage.downCoefficients.data();
        auto* state = stage.downState.data();
        const auto direct = stage.downDirect;
        const auto delayed = stage.downCoefficients.size() - direct;
        const auto* in = stage.upsampled.data();
        auto* out = s > 0 ? stages[s - 1].upsampled.data() : output;
        // With two stages and n = 64, stage 1 turns 256 frames into 128 in stage 0's buffer, and
        // stage 0 turns those into the 64 output frames.
        const auto frames = n << s;
        auto delay = stage.downDelay;

        for (int i = 0; i < frames; ++i)
        {
            const auto directOut = cascade (c, state, direct, in[2 * i]);
            // Each output averages this frame's direct-path result with the delayed path's result
            // from the previous odd input, which downDelay keeps across blocks.
            out[i] = (delay + directOut) * Lanes (0.5f);
            delay = cascade (c + direct, state + direct, delayed, in[2 * i + 1]);
        }

        stage.downDelay = delay;
        snapToZero (stage.downState);
    }
}

double PairOversampler::latencyInSamples (int factorExponent)
{
    using Oversampling = juce::dsp::Oversampling<float>;
    // Builds a one-channel framework oversampler at maximum quality on each call, so it allocates;
    // the final false asks for fractional rather than integer latency.
    return Oversampling (1, (size_t) factorExponent, Oversampling::filterHalfBandPolyphaseIIR, true, false)
        .getLatencyInSamples();
}
