/*
 * Checks that the four-lane pair oversampler gives the same samples and the same latency as four
 * single-channel framework oversamplers using the polyphase IIR half-band filter, with the drive
 * shaper run on the upsampled signal in both paths. Four noise signals are packed into lanes
 * frames, taken up, shaped in place and brought back down. Each signal also goes through its own
 * framework oversampler, and the largest absolute difference over all rounds must be exactly zero.
 * Uneven chunk sizes and a decaying level exercise block boundaries and filter states near zero.
 */
#include <gtest/gtest.h>

#include "dsp/DriveShaper.h"
#include "dsp/PairOversampler.h"

#include <random>

// Two bands, left and right, through the four-lane oversampler and through four of the framework's oversamplers (one
// per signal), with the drive curve applied in between: the outputs and the latency agree to the bit.
TEST (PairOversampler, MatchesTheFrameworkOversamplerToTheBit)
{
    using Oversampling = juce::dsp::Oversampling<float>;

    // Exponent 1 is 2x and exponent 2 is 4x oversampling, as the trace label shows through 1 <<
    // exponent.
    for (const auto exponent : { 1, 2 })
    {
        SCOPED_TRACE (testing::Message() << (1 << exponent) << "x");
        constexpr int maxBlock = 512;

        PairOversampler ours;
        ours.prepare (exponent, maxBlock);
        std::vector<std::unique_ptr<Oversampling>> theirs;
        for (int s = 0; s < 4; ++s)
        {
            // One channel each, with a factor exponent and the half-band polyphase IIR filter; the
            // two flags are the framework's max-quality and integer-latency options.
            theirs.push_back (std::make_unique<Oversampling> (1, (size_t) exponent,
                                                              Oversampling::filterHalfBandPolyphaseIIR, true, false));
            theirs.back()->initProcessing (maxBlock);
        }

        EXPECT_EQ (PairOversampler::latencyInSamples (exponent), theirs[0]->getLatencyInSamples());

        std::minstd_rand random (3);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::vector<Lanes> frames (maxBlock);
        juce::AudioBuffer<float> signals (4, maxBlock);
        // The sizes repeat every six rounds and include 1, 2 and the full block, so block
        // boundaries fall in many places, including single-sample calls.
        const int chunkSizes[] { 512, 1, 77, 300, 2, 511 };
        auto scale = 1.0f;
        float worst = 0.0f;

        for (int round = 0; round < 30; ++round)
        {
            const auto n = chunkSizes[round % 6];
            // The drive changes by round: 1.0, 1.2, 1.4, 1.6, 1.8, then repeats.
            const auto k = 1.0f + 0.2f * (float) (round % 5);

            // The signals decay into the range where the filter states snap to zero.
            for (int s = 0; s < 4; ++s)
                for (int i = 0; i < n; ++i)
                    signals.setSample (s, i, round < 24 ? noise (random) * scale : 0.0f);
            // After 24 rounds the scale is 0.6^24, about 4.7e-6, and after that only zeros are
            // fed, so both filter chains ring out towards zero.
            scale *= 0.6f;

            for (int i = 0; i < n; ++i)
                frames[(size_t) i] = lanes::make (signals.getSample (0, i), signals.getSample (1, i),
                                                  signals.getSample (2, i), signals.getSample (3, i));

            auto* up = ours.processUp (frames.data(), n);
            // The upsampled block holds n << exponent frames of four floats each, so the shaper
            // sees 4 * (n << exponent) floats; for n = 77 at 4x that is 1232. This cast treats a
            // Lanes frame as four adjacent floats.
            applyDriveShaper (reinterpret_cast<float*> (up), 4 * (n << exponent), k, lanes::tanh (k), 1.0f);
            // The downsampled result is written back into frames, which the comparison below reads
            // lane by lane.
            ours.processDown (frames.data(), n);

            for (int s = 0; s < 4; ++s)
            {
                float* channel[] { signals.getWritePointer (s) };
                juce::dsp::AudioBlock<float> block (channel, 1, (size_t) n);
                auto upBlock = theirs[(size_t) s]->processSamplesUp (block);
                applyDriveShaper (upBlock.getChannelPointer (0), (int) upBlock.getNumSamples(), k, lanes::tanh (k),
                                  1.0f);
                theirs[(size_t) s]->processSamplesDown (block);

                for (int i = 0; i < n; ++i)
                    worst = std::max (worst, std::abs (frames[(size_t) i].get ((size_t) s) - signals.getSample (s, i)));
            }
        }

        // Exact equality, not a tolerance.
        EXPECT_EQ (worst, 0.0f);
    }
}
