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
    config.beforeLoad = [this] { suspendLinking.store (true); };
    config.afterLoad = [this]
    {
        suspendLinking.store (false);
        engine.resetRequested.store (true);
        snapshotBandThresholds();
    };

    return config;
}
