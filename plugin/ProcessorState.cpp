#include "plugin/LegacyState.h"
#include "plugin/PluginProcessor.h"
#include "ui/XmlTextLimits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace
{
const juce::Identifier dspVersionProperty ("dspVersion");

constexpr const char* stateType = "OSTRYN4_QFN_STATE";
constexpr const char* legacyStateType = "OSTRYN4_PLUGIN_STATE";
constexpr const char* parametersType = "PARAMETERS";
constexpr const char* slotAType = "SLOT_A";
constexpr const char* slotBType = "SLOT_B";

// The user preset a set holds, on the set's parent element. Older versions ignore it.
const juce::Identifier presetProperty ("preset");
constexpr int maxPresetNameLength = 64;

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

// What we write holds no text between elements, and the framework's tree has no place for it.
bool holdsText (const juce::XmlElement& root)
{
    std::vector<const juce::XmlElement*> pending { &root };

    while (! pending.empty())
    {
        const auto* element = pending.back();
        pending.pop_back();

        if (element->isTextElement())
            return true;

        for (const auto* child : element->getChildIterator())
            pending.push_back (child);
    }

    return false;
}

// The framework reads any text as a number ("abc" and "0x10" as 0, "1.5dB" as 1.5); only a whole decimal number,
// finite, counts here.
std::optional<double> readFiniteNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    auto* c = trimmed.toRawUTF8();
    int digits = 0;

    const auto skipDigits = [&c, &digits]
    {
        for (; juce::CharacterFunctions::isDigit (*c); ++c)
            ++digits;
    };

    if (*c == '+' || *c == '-')
        ++c;

    skipDigits();

    if (*c == '.')
    {
        ++c;
        skipDigits();
    }

    if (digits == 0)
        return {};

    if (*c == 'e' || *c == 'E')
    {
        ++c;

        if (*c == '+' || *c == '-')
            ++c;

        if (! juce::CharacterFunctions::isDigit (*c))
            return {};

        skipDigits();
    }

    if (*c != 0)
        return {};

    const auto number = trimmed.getDoubleValue();

    if (! std::isfinite (number))
        return {};

    return number;
}

// A set keeps only what the parameter tree reads: one "PARAM" per parameter of the layout, with its id and value.
// Anything else would be carried along into every later save (and into the other slot by COPY), so a state accepted
// once could grow past what loading accepts. Of two entries for one id the later counts, as the framework applies
// it; a value that is no finite number reads as the parameter's default, as a missing value does.
juce::ValueTree keepOnlyParameters (const juce::ValueTree& parameters, const juce::AudioProcessorValueTreeState& apvts)
{
    static const juce::Identifier paramType ("PARAM"), idProperty ("id"), valueProperty ("value");

    juce::ValueTree kept (parametersType);

    for (const auto& child : parameters)
    {
        if (! child.hasType (paramType))
            continue;

        const auto id = child[idProperty].toString();
        auto* parameter = apvts.getParameter (id);

        if (parameter == nullptr)
            continue;

        kept.removeChild (kept.getChildWithProperty (idProperty, id), nullptr);

        juce::ValueTree entry (paramType);
        entry.setProperty (idProperty, id, nullptr);

        if (child.hasProperty (valueProperty))
        {
            const auto number = readFiniteNumber (child[valueProperty].toString());
            const auto defaultValue = parameter->convertFrom0to1 (parameter->getDefaultValue());
            entry.setProperty (valueProperty, number ? *number : (double) defaultValue, nullptr);
        }

        kept.appendChild (entry, nullptr);
    }

    return kept;
}

int readDspVersion (const juce::ValueTree& root)
{
    if (! root.hasProperty (dspVersionProperty))
        return DspVersion::original;

    const auto version = root[dspVersionProperty].toString().getLargeIntValue();
    return (int) juce::jlimit ((juce::int64) DspVersion::original, (juce::int64) DspVersion::current, version);
}

// The program the saved set was last chosen from. After restoring a session a host sends its remembered program
// again, and the framework's client passes on only a program other than the current one, so the restored edits stay.
// A block without a valid index reads as a new processor's program 0.
int readProgram (const juce::ValueTree& root, int numPrograms)
{
    const auto index = root["program"].toString().getLargeIntValue();
    return juce::isPositiveAndBelow (index, (juce::int64) numPrograms) ? (int) index : 0;
}
} // namespace

void QuillfenAudioProcessor::restorePresetNames (const juce::ValueTree& root)
{
    const auto nameOf = [] (const juce::ValueTree& holder)
    {
        const auto name = holder[presetProperty].toString();
        return name.trim().isNotEmpty() && name.length() <= maxPresetNameLength ? name : juce::String();
    };

    // The live set last, so that it is the latest remembered.
    {
        const juce::ScopedLock lock (slotLock);
        rememberUserPreset (nameOf (root.getChildWithName (slotAType)), slotA);
        rememberUserPreset (nameOf (root.getChildWithName (slotBType)), slotB);
    }

    rememberUserPreset (nameOf (root));
}

void QuillfenAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree root (stateType);
    root.setProperty (dspVersionProperty, dspVersion.load(), nullptr);
    root.setProperty ("linkAll", linkAll.load(), nullptr);
    root.setProperty ("usingB", usingB.load(), nullptr);
    root.setProperty ("program", currentProgram.load(), nullptr);
    root.appendChild (apvts.copyState(), nullptr);

    juce::ValueTree a (slotAType), b (slotBType);

    {
        const juce::ScopedLock lock (slotLock);
        a.appendChild (slotA.createCopy(), nullptr);
        b.appendChild (slotB.createCopy(), nullptr);
    }

    root.appendChild (a, nullptr);
    root.appendChild (b, nullptr);

    // Only user presets are named: a factory program is recognised by its values.
    for (auto holder : { root, a, b })
        if (const auto name = userPresetDescribing (holder.getChildWithName (parametersType)); name.isNotEmpty())
            holder.setProperty (presetProperty, name, nullptr);

    if (auto xml = root.createXml())
        copyXmlToBinary (*xml, destData);
}

void QuillfenAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    {
        const juce::ScopedLock wholeSet (wholeSetLock);
        applyStateBlock (data, sizeInBytes);
    }

    // Outside the whole-set lock: a host told of the new latency may load a state or a program from inside that notice.
    reportLatencyBeforeAudio();
}

void QuillfenAudioProcessor::applyStateBlock (const void* data, int sizeInBytes)
{
    const auto xml = parseStateBlock (data, sizeInBytes);

    if (xml == nullptr || holdsText (*xml))
        return;

    const auto root = juce::ValueTree::fromXml (*xml);

    if (repeatsAProperty (root))
        return;

    // Older ids are rewritten and the set reduced to what it defines before it is stored anywhere.
    const auto prepare = [this] (juce::ValueTree parameters)
    {
        migrateLegacyParameterIds (parameters);
        return keepOnlyParameters (parameters, apvts);
    };

    const auto load = [this] (const juce::ValueTree& parameters)
    {
        loadStateTree (parameters);

        // The framework's client hears nothing of a state load, so values that a program announced to it earlier
        // would still reach the host after the load; they are announced over once the client listens again.
        if (programAnnouncedOffMessageThread.exchange (false))
            valuesToAnnounceAfterStateLoad.store (true);
    };

    if (root.hasType (stateType))
    {
        const auto found = root.getChildWithName (parametersType);

        if (! found.isValid())
            return;

        const auto parameters = prepare (found);

        dspVersion.store (readDspVersion (root));
        linkAll.store ((bool) root.getProperty ("linkAll", false));
        usingB.store ((bool) root.getProperty ("usingB", false));
        currentProgram.store (readProgram (root, getNumPrograms()));

        {
            // A slot must hold a parameter set; anything else there keeps the slot as it was.
            const juce::ScopedLock lock (slotLock);

            if (const auto a = root.getChildWithName (slotAType).getChild (0); a.hasType (parametersType))
                slotA = prepare (a.createCopy());

            if (const auto b = root.getChildWithName (slotBType).getChild (0); b.hasType (parametersType))
                slotB = prepare (b.createCopy());
        }

        load (parameters);
        restorePresetNames (root);
    }
    else if (root.hasType (parametersType))
    {
        const auto parameters = prepare (root.createCopy());
        dspVersion.store (DspVersion::original);
        currentProgram.store (0);
        load (parameters);
    }
    else if (root.hasType (legacyStateType))
    {
        const auto converted = convertLegacyParamsTree (root.getChildWithName ("currentState").getChild (0));

        if (! converted.isValid())
            return;

        dspVersion.store (DspVersion::original);
        currentProgram.store (0);
        load (prepare (converted));

        linkAll.store ((bool) root.getProperty ("linkAllEnabled", false));
        usingB.store (root.getProperty ("activeState", "A").toString() == "B");
    }
}

void QuillfenAudioProcessor::announceLoadedValues()
{
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
