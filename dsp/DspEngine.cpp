#include "dsp/DspEngine.h"

void DspEngine::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    maxBlockSize = juce::jmax (maximumBlockSize, 1);
    reset();
}

void DspEngine::reset() {}

void DspEngine::processHostBlock (juce::AudioBuffer<float>&, const DspSettings&)
{
    resetRequested.exchange (false);
}

void DspEngine::processHostBlockBypassed (juce::AudioBuffer<float>&) {}
