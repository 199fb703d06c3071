#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"

int QuillfenAudioProcessor::getNumPrograms()
{
    return (int) getFactoryPresets().size();
}

int QuillfenAudioProcessor::getCurrentProgram()
{
    return currentProgram;
}

const juce::String QuillfenAudioProcessor::getProgramName (int index)
{
    const auto& presets = getFactoryPresets();
    return juce::isPositiveAndBelow (index, (int) presets.size()) ? presets[(size_t) index].name : juce::String();
}

void QuillfenAudioProcessor::changeProgramName (int, const juce::String&) {}

void QuillfenAudioProcessor::setCurrentProgram (int index)
{
    const auto& presets = getFactoryPresets();

    if (! juce::isPositiveAndBelow (index, (int) presets.size()))
        return;

    currentProgram = index;

    // A program is one whole set: link-all must not copy its band values across.
    suspendLinking.store (true);

    for (auto* parameter : getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    for (const auto& [parameterID, plainValue] : presets[(size_t) index].values)
        setParameterValue (parameterID, plainValue);

    suspendLinking.store (false);
    engine.resetRequested.store (true);
    snapshotBandThresholds();
}
