#include "plugin/PluginProcessor.h"

#include "presets/PresetTypes.h"

ondrel::presets::PresetManagerConfig QuillfenAudioProcessor::makePresetManagerConfig()
{
    ondrel::presets::PresetManagerConfig config;
    config.processor = this;
    config.productCode = "Qfn2";
    config.productName = "Quillfen";

    // A user preset is applied like a factory program: no band linking while its values arrive, then a fresh
    // engine and threshold snapshot.
    config.beforeLoad = [this]
    {
        beginWholeSetUndoStep ("Load preset");
        suspendLinking.store (true);
    };
    config.afterLoad = [this]
    {
        suspendLinking.store (false);
        engine.resetRequested.store (true);
        reportLatencyBeforeAudio();
        snapshotBandThresholds();
        endWholeSetUndoStep();
    };

    return config;
}

void QuillfenAudioProcessor::beginWholeSetUndoStep (const juce::String& name)
{
    // Edits the tree has not yet written into the history go in now, into the step they belong to.
    apvts.copyState();
    undoManager.beginNewTransaction (name);
}

void QuillfenAudioProcessor::endWholeSetUndoStep()
{
    apvts.copyState();
    undoManager.beginNewTransaction();
}
