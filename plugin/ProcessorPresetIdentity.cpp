/*
 * Works out which preset the parameters hold by comparing whole sets of plain values within a
 * small tolerance per parameter. preparePresetIdentity must run once, after the parameter tree
 * exists: it caches each parameter's value, its tolerance and each factory program's full set.
 * describe searches the remembered presets newest first under presetIdentityLock, then the factory
 * sets. remember, renameUserPreset and forgetUserPreset keep that list. A set is taken either from
 * the live values or from a saved parameter tree.
 */
#include "plugin/FactoryPresets.h"
#include "plugin/PluginProcessor.h"

namespace
{
// Once a 17th entry is added the oldest is dropped; its values are then recognised only if they
// equal a factory program.
constexpr size_t maxRememberedPresets = 16;

juce::RangedAudioParameter& rangedParameter (const juce::AudioProcessorParameter* parameter)
{
    // Every parameter of the tree is a ranged one; the tree would not hold it otherwise.
    return *static_cast<juce::RangedAudioParameter*> (const_cast<juce::AudioProcessorParameter*> (parameter));
}
} // namespace

void QuillfenAudioProcessor::preparePresetIdentity()
{
    const auto& parameters = getParameters();
    ParameterSet defaults {};

    for (size_t i = 0; i < defaults.size(); ++i)
    {
        auto& parameter = rangedParameter (parameters[(int) i]);
        const auto& range = parameter.getNormalisableRange();
        // Index i is both the parameter's host index and its position in every ParameterSet.
        parameterValues[i] = apvts.getRawParameterValue (parameter.paramID);
        defaults[i] = parameter.convertFrom0to1 (parameter.getDefaultValue());

        // Far below any step of the parameter, far above what a trip through 0..1 and back changes.
        valueTolerances[i] = 1.0e-5f * (range.end - range.start);
    }

    for (const auto& program : getFactoryPresets())
    {
        auto values = defaults;

        // IDs that the tree does not hold are skipped, and parameters the program does not list
        // keep their defaults. Values are snapped to a legal value, so the set matches what the
        // parameter can hold.
        for (const auto& [parameterID, plainValue] : program.values)
            if (auto* parameter = apvts.getParameter (parameterID))
                values[(size_t) parameter->getParameterIndex()] =
                    parameter->getNormalisableRange().snapToLegalValue (plainValue);

        // The position in factorySets is the program index that describe reports.
        factorySets.push_back (values);
    }
}

QuillfenAudioProcessor::ParameterSet QuillfenAudioProcessor::captureParameterSet() const
{
    ParameterSet values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = parameterValues[i]->load();

    return values;
}

QuillfenAudioProcessor::ParameterSet QuillfenAudioProcessor::parameterSetOf (const juce::ValueTree& parameters) const
{
    const auto& all = getParameters();
    ParameterSet values {};

    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto& parameter = rangedParameter (all[(int) i]);
        // With no matching child the tree is invalid and has no "value" property, so the default
        // is used.
        const auto stored = parameters.getChildWithProperty ("id", parameter.paramID);
        values[i] = stored.hasProperty ("value") ? (float) stored["value"]
                                                 : parameter.convertFrom0to1 (parameter.getDefaultValue());
    }

    return values;
}

bool QuillfenAudioProcessor::sameValues (const ParameterSet& a, const ParameterSet& b) const
{
    // Written as "not within" so that a NaN difference counts as unequal. For example, with a
    // tolerance of 0.0006, -20.0 and -20.0004 match.
    for (size_t i = 0; i < a.size(); ++i)
        if (! (std::abs (a[i] - b[i]) <= valueTolerances[i]))
            return false;

    return true;
}

QuillfenAudioProcessor::PresetIdentity QuillfenAudioProcessor::describe (const ParameterSet& values) const
{
    {
        const juce::ScopedLock lock (presetIdentityLock);

        // Remembered presets win over factory programs, and the newest wins when two hold equal
        // values.
        for (const auto& remembered : rememberedPresets)
            if (sameValues (remembered.values, values))
                return remembered.identity;
    }

    for (size_t k = 0; k < factorySets.size(); ++k)
        if (sameValues (factorySets[k], values))
            return { (int) k, {} };

    // Program -1 with an empty name means neither.
    return {};
}

QuillfenAudioProcessor::PresetIdentity QuillfenAudioProcessor::describeCurrentValues() const
{
    return describe (captureParameterSet());
}

juce::String QuillfenAudioProcessor::userPresetDescribing (const juce::ValueTree& parameters) const
{
    return describe (parameterSetOf (parameters)).userPreset;
}

void QuillfenAudioProcessor::rememberUserPreset (const juce::String& name, const juce::ValueTree& parameters)
{
    // An empty name would match by program index instead, and with index -1 the entries of other
    // user presets.
    if (name.isNotEmpty())
        remember ({ -1, name }, parameterSetOf (parameters));
}

void QuillfenAudioProcessor::remember (const PresetIdentity& identity, const ParameterSet& values)
{
    const juce::ScopedLock lock (presetIdentityLock);

    // Names that differ only in letter case share one preset file: the older one is gone.
    const auto sameName = [&identity] (const RememberedPreset& r)
    {
        // A user preset replaces any entry with the same name ignoring case; a program replaces
        // the entry with the same index.
        return identity.userPreset.isNotEmpty() ? r.identity.userPreset.equalsIgnoreCase (identity.userPreset)
                                                : r.identity.program == identity.program;
    };

    rememberedPresets.erase (std::remove_if (rememberedPresets.begin(), rememberedPresets.end(), sameName),
                             rememberedPresets.end());
    // The newest entry is kept first, which is the order describe relies on.
    rememberedPresets.insert (rememberedPresets.begin(), { identity, values });

    if (rememberedPresets.size() > maxRememberedPresets)
        rememberedPresets.resize (maxRememberedPresets);
}

void QuillfenAudioProcessor::rememberUserPreset (const juce::String& name)
{
    if (name.isNotEmpty())
        remember ({ -1, name }, captureParameterSet());
}

void QuillfenAudioProcessor::renameUserPreset (const juce::String& oldName, const juce::String& newName)
{
    const juce::ScopedLock lock (presetIdentityLock);

    for (auto it = rememberedPresets.begin(); it != rememberedPresets.end();)
    {
        // An exact-case match is renamed, with the post-increment moving past it. Any other entry
        // whose name equals the new name ignoring case is erased, since both would share one file.
        if (it->identity.userPreset == oldName)
            (it++)->identity.userPreset = newName;
        else if (it->identity.userPreset.equalsIgnoreCase (newName))
            it = rememberedPresets.erase (it);
        else
            ++it;
    }
}

void QuillfenAudioProcessor::forgetUserPreset (const juce::String& name)
{
    const juce::ScopedLock lock (presetIdentityLock);
    // Only an exact-case name match is removed here, unlike remember.
    rememberedPresets.erase (std::remove_if (rememberedPresets.begin(), rememberedPresets.end(),
                                             [&name] (const RememberedPreset& r)
                                             { return r.identity.userPreset == name; }),
                             rememberedPresets.end());
}
