#include <gtest/gtest.h>

#include "dsp/BlockDelay.h"

#include <juce_dsp/juce_dsp.h>

#include <random>

// Against the framework's delay line fed one sample at a time: blocks of every size up to the largest, the largest
// delay, delays that change between blocks (reading the history as it was), one channel left idle, and in place.
TEST (BlockDelay, MatchesADelayLineFedSampleBySample)
{
    constexpr int maxDelay = 37, maxBlock = 16;
    BlockDelay ours;
    ours.prepare (maxDelay, maxBlock);

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> theirs;
    theirs.prepare ({ 48000.0, (juce::uint32) maxBlock, 2 });
    theirs.setMaximumDelayInSamples (maxDelay);
    theirs.reset();

    std::minstd_rand random (9);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const int delays[] { 0, 5, 37, 36, 1, 60, 12 };
    const int blocks[] { 16, 1, 7, 16, 3, 40 };

    for (int round = 0; round < 60; ++round)
    {
        const auto delay = delays[round % 7];
        const auto n = blocks[round % 6];
        ours.setDelay (delay);
        theirs.setDelay ((float) std::min (delay, maxDelay));
        const auto channels = round % 5 == 4 ? 1 : 2;

        for (int c = 0; c < channels; ++c)
        {
            std::vector<float> x ((size_t) n), expected ((size_t) n);
            for (auto& v : x)
                v = noise (random);

            for (int i = 0; i < n; ++i)
            {
                theirs.pushSample (c, x[(size_t) i]);
                expected[(size_t) i] = theirs.popSample (c);
            }

            ours.process (c, x.data(), x.data(), n);
            EXPECT_EQ (x, expected) << "round " << round << ", delay " << delay << ", block " << n << ", channel " << c;
        }
    }

    EXPECT_EQ (ours.getDelay(), std::min (delays[59 % 7], maxDelay));
}
