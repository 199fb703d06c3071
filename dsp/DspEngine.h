#pragma once

#include "dsp/DspSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** The signal chain the processor owns. For now audio passes through unchanged. */
class DspEngine
{
public:
    DspEngine() = default;

    void prepare (double newSampleRate, int maximumBlockSize);
    void reset();

    void processHostBlock (juce::AudioBuffer<float>& buffer, const DspSettings& settings);
    void processHostBlockBypassed (juce::AudioBuffer<float>& buffer);

    std::atomic<bool> resetRequested{false};
    std::atomic<int> latencySamples{0};
    std::atomic<bool> latencyChanged{false};

private:
    double sampleRate = 44100.0;
    int maxBlockSize = 512;

    JUCE_DECLARE_NON_COPYABLE (DspEngine)
};
