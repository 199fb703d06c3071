#include "plugin/PluginProcessor.h"

namespace
{
constexpr float minThresholdDb = -60.0f;
constexpr float maxThresholdDb = 0.0f;

bool isNeverLinked (const juce::String& shortName)
{
    return shortName == "on" || shortName == "solo" || shortName == "mute";
}

// Asked on the host's audio thread too, where the message manager's own check would take a lock. The message thread
// is read afresh on every call: a plug-in client may hand that role to the host's thread later on.
bool isMessageThread() noexcept
{
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->getCurrentMessageThread() == juce::Thread::getCurrentThreadId();
}
} // namespace

void QuillfenAudioProcessor::setParameterValue (const juce::String& parameterID, float plainValue)
{
    if (auto* parameter = apvts.getParameter (parameterID))
    {
        const auto& range = parameter->getNormalisableRange();
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
    }
}

void QuillfenAudioProcessor::snapshotBandThresholds()
{
    for (size_t b = 0; b < thresholdSnapshot.size(); ++b)
        thresholdSnapshot[b].store (bandValues[b][BandParam::thresh]->load());
}

void QuillfenAudioProcessor::loadStateTree (juce::ValueTree tree)
{
    // A tree of another type would become the live state and make every later saved state unreadable.
    if (! tree.hasType ("PARAMETERS"))
        return;

    suspendLinking.store (true);
    apvts.replaceState (tree.createCopy());
    suspendLinking.store (false);

    engine.resetRequested.store (true);
    snapshotBandThresholds();
}

void QuillfenAudioProcessor::copyStateToOtherSlot()
{
    auto live = apvts.copyState();

    const juce::ScopedLock lock (slotLock);
    (usingB.load() ? slotA : slotB) = live;
}

void QuillfenAudioProcessor::switchStateSlot (bool toB)
{
    juce::ValueTree entered;

    {
        const juce::ScopedLock lock (slotLock);

        if (toB == usingB.load())
            return;

        (usingB.load() ? slotB : slotA) = apvts.copyState();
        usingB.store (toB);
        entered = toB ? slotB : slotA;
    }

    loadStateTree (entered);
    reportLatencyBeforeAudio();
}

void QuillfenAudioProcessor::setLinkAll (bool on)
{
    linkAll.store (on);

    if (on)
        snapshotBandThresholds();
}

void QuillfenAudioProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Changes from the host's audio thread (or any other) are neither linked nor recorded.
    if (! isMessageThread())
        return;

    const auto underscore = parameterID.indexOfChar ('_');

    if (! parameterID.startsWith ("band") || underscore < 0)
        return;

    const auto bandNumber = parameterID.substring (4, underscore).getIntValue();

    if (bandNumber < 1 || bandNumber > numBands)
        return;

    const auto band = bandNumber - 1;
    const auto shortName = parameterID.substring (underscore + 1);
    const auto isThreshold = shortName == bandParameterShortNames[BandParam::thresh];

    // Undo and redo put back values that were linked when they were made; linking them again would move the
    // other bands a second time.
    if (linkAll.load() && ! suspendLinking.load() && ! undoManager.isPerformingUndoRedo())
    {
        if (isNeverLinked (shortName))
            return;

        // The other bands' changes come back here at once; suspended, they only record their thresholds.
        suspendLinking.store (true);

        if (isThreshold)
        {
            // Thresholds keep their spacing: each moves by the same decibels from where link-all last saw it.
            const auto deltaDb = newValue - thresholdSnapshot[(size_t) band].load();

            for (int other = 0; other < numBands; ++other)
            {
                if (other == band)
                    continue;

                const auto targetDb =
                    juce::jlimit (minThresholdDb, maxThresholdDb, thresholdSnapshot[(size_t) other].load() + deltaDb);
                setParameterValue (bandParameterId (other, "thresh"), targetDb);
            }

            snapshotBandThresholds();
        }
        else
        {
            for (int other = 0; other < numBands; ++other)
                if (other != band)
                    setParameterValue (bandParameterId (other, shortName.toRawUTF8()), newValue);
        }

        suspendLinking.store (false);
        return;
    }

    if (isThreshold)
        thresholdSnapshot[(size_t) band].store (newValue);
}
