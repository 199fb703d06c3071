#include "plugin/PluginProcessor.h"

void QuillfenAudioProcessor::snapshotBandThresholds()
{
    for (size_t b = 0; b < thresholdSnapshot.size(); ++b)
        thresholdSnapshot[b].store (bandValues[b][BandParam::thresh]->load());
}

void QuillfenAudioProcessor::parameterChanged (const juce::String&, float) {}
