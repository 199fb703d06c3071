// A plug-in that changes nothing must look as if it changes nothing: at 96 kHz with 64-sample host blocks far more
// samples arrive per display frame than a small output ring would hold, and a spliced output would spread energy
// over the whole spectrum.

#include "SpectrumTestSupport.h"
#include "support/AudioTestSignals.h"

#include <gtest/gtest.h>

using namespace spectrum_testing;

TEST (SpectrumNeutralChain, TheOutputTraceLiesOnTheInputTraceAtHighRatesAndSmallBlocks)
{
    constexpr double rate = 96000.0;
    constexpr int block = 64;
    constexpr int blocksPerFrame = 50; // 3200 samples, a 30 Hz frame

    QuillfenAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    for (int b = 0; b < numBands; ++b)
        setPlain (processor, bandParameterId (b, "thresh"), 0.0f);

    SpectrumCrossoverDisplay display (processor);
    layOut (display);

    // Three tones well below the thresholds: nothing between them but the window's own skirts.
    const auto frames = 90;
    const auto length = frames * blocksPerFrame * block;
    auto signal = dsp_test::sine (440.0, rate, length, 0.2f);
    const auto second = dsp_test::sine (2500.0, rate, length, 0.1f);
    const auto third = dsp_test::sine (9000.0, rate, length, 0.05f);

    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] += second[i] + third[i];

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    size_t position = 0;

    for (int frame = 0; frame < frames; ++frame)
    {
        for (int b = 0; b < blocksPerFrame; ++b, position += block)
        {
            buffer.copyFrom (0, 0, signal.data() + position, block);
            buffer.copyFrom (1, 0, signal.data() + position, block);
            processor.processBlock (buffer, midi);
        }

        display.updateFrame (1000.0f / 30.0f);
    }

    const auto& input = display.getInputTrace().levelsDb;
    const auto& output = display.getOutputTrace().levelsDb;
    int bandsWithContent = 0;

    for (size_t b = 0; b < input.size(); ++b)
    {
        EXPECT_NEAR (output[b], input[b], 1.0f)
            << "band " << b << " at " << SpectrumAnalyser::getBandLowHz ((int) b) << " Hz";
        bandsWithContent += input[b] > -30.0f ? 1 : 0;
    }

    EXPECT_GE (bandsWithContent, 3);
    processor.releaseResources();
}
