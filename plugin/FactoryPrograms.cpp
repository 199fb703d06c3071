#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"

#include <array>

int QuillfenAudioProcessor::getNumPrograms()
{
    return (int) getFactoryPresets().size();
}

int QuillfenAudioProcessor::getCurrentProgram()
{
    return currentProgram.load();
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

    currentProgram.store (index);

    const auto& parameters = getParameters();
    std::array<float, numParameters> before {};
    for (size_t i = 0; i < before.size(); ++i)
        before[i] = parameters[(int) i]->getValue();

    // The undo history belongs to the message thread; a program chosen there is one step of it.
    const auto isUndoStep = juce::MessageManager::existsAndIsCurrentThread();

    if (isUndoStep)
        beginWholeSetUndoStep ("Factory program");

    // A program is one whole set: link-all must not copy its band values across.
    suspendLinking.store (true);

    for (auto* parameter : parameters)
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    for (const auto& [parameterID, plainValue] : presets[(size_t) index].values)
        setParameterValue (parameterID, plainValue);

    suspendLinking.store (false);
    engine.resetRequested.store (true);
    snapshotBandThresholds();

    if (isUndoStep)
        endWholeSetUndoStep();

    remember ({ index, {} }, captureParameterSet());

    // Off the message thread the framework's client keeps these changes from the host's parameter objects (they
    // leave only with the next audio block), so the message thread announces them again. Only values that moved are
    // announced: the framework's host hands each one back to the plug-in a frame later, undoing an edit made meanwhile.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        for (size_t i = 0; i < before.size(); ++i)
            if (parameters[(int) i]->getValue() != before[i])
                unannouncedValues[i].store (true);

        triggerAsyncUpdate();
    }
}
