#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"

int QuillfenAudioProcessor::getNumPrograms() { return (int) getFactoryPresets().size(); }

int QuillfenAudioProcessor::getCurrentProgram()
{
    // A host's controller asks for the program right after a state load; by then the framework's client listens again.
    if (! juce::MessageManager::existsAndIsCurrentThread() && valuesToAnnounceAfterStateLoad.exchange (false))
        announceLoadedValues();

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

    {
        const juce::ScopedLock wholeSet (wholeSetLock);
        applyProgram (presets[(size_t) index], index);
    }

    // Outside the whole-set lock: a host told of the new latency may load a state or a program from inside that notice.
    reportLatencyBeforeAudio();
}

void QuillfenAudioProcessor::applyProgram (const FactoryPreset& program, int index)
{
    currentProgram.store (index);

    // The undo history belongs to the message thread; a program chosen there is one step of it.
    const auto isUndoStep = juce::MessageManager::existsAndIsCurrentThread();

    if (isUndoStep)
        beginWholeSetUndoStep ("Factory program");

    // A program is one whole set: link-all must not copy its band values across.
    suspendLinking.store (true);

    for (auto* parameter : getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue());

    for (const auto& [parameterID, plainValue] : program.values)
        setParameterValue (parameterID, plainValue);

    suspendLinking.store (false);
    engine.resetRequested.store (true);
    snapshotBandThresholds();

    if (isUndoStep)
        endWholeSetUndoStep();

    remember ({ index, {} }, captureParameterSet());

    // Off the message thread the framework's client keeps these values for the host's next audio block, where a state
    // loaded before that block would be overwritten by them.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        programAnnouncedOffMessageThread.store (true);
}
