#include "plugin/LegacyState.h"
#include "plugin/PluginProcessor.h"
#include "ui/XmlTextLimits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
const juce::Identifier dspVersionProperty ("dspVersion");

constexpr const char* stateType = "OSTRYN4_QFN_STATE";
constexpr const char* legacyStateType = "OSTRYN4_PLUGIN_STATE";
constexpr const char* parametersType = "PARAMETERS";
constexpr const char* slotAType = "SLOT_A";
constexpr const char* slotBType = "SLOT_B";

constexpr int minDspVersion = 1;
constexpr int maxDspVersion = 2;

// What we write nests four elements deep and holds under 300 elements.
constexpr int maxElementStarts = 1024;

// The framework's framing ("VC2!", the text length, the text, a zero byte), read without trusting the length field.
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (std::memcmp (bytes, "VC2!", 4) != 0)
        return {};

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (textLength <= 0)
        return {};

    const auto numTextBytes = std::min (textLength, sizeInBytes - 8);

    // Broken UTF-8 reads differently before and after it is saved again, so the state would not stay what it was.
    if (! juce::CharPointer_UTF8::isValidString (bytes + 8, numTextBytes))
        return {};

    const auto text = juce::String::fromUTF8 (bytes + 8, numTextBytes);

    if (! ostryn4::ui::isWithinXmlParserLimits (text, maxElementStarts))
        return {};

    return juce::parseXML (text);
}

// XML forbids giving an attribute twice, and the framework would apply the first while saving the last, so a state
// holding one would not save as what it applied.
bool repeatsAProperty (const juce::ValueTree& root)
{
    std::vector<juce::ValueTree> pending { root };
    std::vector<juce::String> names;

    while (! pending.empty())
    {
        const auto tree = pending.back();
        pending.pop_back();

        names.clear();
        for (int i = 0; i < tree.getNumProperties(); ++i)
            names.push_back (tree.getPropertyName (i).toString());

        std::sort (names.begin(), names.end());

        if (std::adjacent_find (names.begin(), names.end()) != names.end())
            return true;

        for (const auto& child : tree)
            pending.push_back (child);
    }

    return false;
}

// A value that is no finite number would reach the engine and the host as NaN; it reads as the parameter's default
// instead, as a missing value does.
void replaceNonFiniteValues (juce::ValueTree& parameters, const juce::AudioProcessorValueTreeState& apvts)
{
    static const juce::Identifier idProperty ("id"), valueProperty ("value");

    for (auto child : parameters)
    {
        if (! child.hasProperty (valueProperty) || std::isfinite ((double) child[valueProperty]))
            continue;

        if (auto* parameter = apvts.getParameter (child[idProperty].toString()))
            child.setProperty (valueProperty, parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
    }
}

int readDspVersion (const juce::ValueTree& root)
{
    if (! root.hasProperty (dspVersionProperty))
        return minDspVersion;

    const auto version = root[dspVersionProperty].toString().getLargeIntValue();
    return (int) juce::jlimit ((juce::int64) minDspVersion, (juce::int64) maxDspVersion, version);
}
} // namespace

void QuillfenAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree root (stateType);
    root.setProperty (dspVersionProperty, dspVersion.load(), nullptr);
    root.setProperty ("linkAll", linkAll.load(), nullptr);
    root.setProperty ("usingB", usingB.load(), nullptr);
    root.appendChild (apvts.copyState(), nullptr);

    juce::ValueTree a (slotAType), b (slotBType);

    {
        const juce::ScopedLock lock (slotLock);
        a.appendChild (slotA.createCopy(), nullptr);
        b.appendChild (slotB.createCopy(), nullptr);
    }

    root.appendChild (a, nullptr);
    root.appendChild (b, nullptr);

    if (auto xml = root.createXml())
        copyXmlToBinary (*xml, destData);
}

void QuillfenAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = parseStateBlock (data, sizeInBytes);

    if (xml == nullptr)
        return;

    const auto root = juce::ValueTree::fromXml (*xml);

    if (repeatsAProperty (root))
        return;

    // Older ids are rewritten and unusable values replaced before a set is stored anywhere.
    const auto prepare = [this] (juce::ValueTree parameters)
    {
        migrateLegacyParameterIds (parameters);
        replaceNonFiniteValues (parameters, apvts);
        return parameters;
    };

    if (root.hasType (stateType))
    {
        const auto parameters = root.getChildWithName (parametersType);

        if (! parameters.isValid())
            return;

        prepare (parameters);

        dspVersion.store (readDspVersion (root));
        linkAll.store ((bool) root.getProperty ("linkAll", false));
        usingB.store ((bool) root.getProperty ("usingB", false));

        {
            // A slot must hold a parameter set; anything else there keeps the slot as it was.
            const juce::ScopedLock lock (slotLock);

            if (const auto a = root.getChildWithName (slotAType).getChild (0); a.hasType (parametersType))
                slotA = prepare (a.createCopy());

            if (const auto b = root.getChildWithName (slotBType).getChild (0); b.hasType (parametersType))
                slotB = prepare (b.createCopy());
        }

        loadStateTree (parameters);
    }
    else if (root.hasType (parametersType))
    {
        const auto parameters = prepare (root.createCopy());
        dspVersion.store (minDspVersion);
        loadStateTree (parameters);
    }
    else if (root.hasType (legacyStateType))
    {
        const auto converted = convertLegacyParamsTree (root.getChildWithName ("currentState").getChild (0));

        if (! converted.isValid())
            return;

        dspVersion.store (minDspVersion);
        loadStateTree (prepare (converted));

        linkAll.store ((bool) root.getProperty ("linkAllEnabled", false));
        usingB.store (root.getProperty ("activeState", "A").toString() == "B");
    }
}
