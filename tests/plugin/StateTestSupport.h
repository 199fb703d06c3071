#pragma once

#include "plugin/PluginProcessor.h"

#include <map>
#include <ostream>
#include <vector>

/** Helpers shared by the state, slot and program tests: framing raw XML text, and what a processor holds. */
namespace state_testing
{
/** Frames XML text exactly as written ("VC2!", little-endian length, the text, a zero byte). */
inline juce::MemoryBlock frameXml (const juce::String& xmlText)
{
    const auto* text = xmlText.toRawUTF8();
    const auto length = (juce::uint32) xmlText.getNumBytesAsUTF8();

    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    const auto littleEndianLength = juce::ByteOrder::swapIfBigEndian (length);
    block.append (&littleEndianLength, 4);
    block.append (text, length);
    block.append ("", 1);
    return block;
}

inline void load (QuillfenAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

inline juce::MemoryBlock save (QuillfenAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline float value (const QuillfenAudioProcessor& p, const juce::String& id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

inline void setValue (QuillfenAudioProcessor& p, const juce::String& id, float plainValue)
{
    p.setParameterValue (id, plainValue);
}

inline float defaultValue (const QuillfenAudioProcessor& p, const juce::String& id)
{
    auto* parameter = p.apvts.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getDefaultValue());
}

/** The plain value of every "PARAM" child of a parameter set, by id. */
inline std::map<juce::String, float> valuesOf (const juce::ValueTree& parameters)
{
    std::map<juce::String, float> values;

    for (const auto& child : parameters)
        values[child["id"].toString()] = (float) child["value"];

    return values;
}

/** Everything a state load may change: parameters, flags, the current program and both slots. */
struct Held
{
    std::vector<float> parameters;
    bool usingB = false, linkAll = false;
    int dspVersion = 0, program = 0;
    std::map<juce::String, float> slotA, slotB;

    bool operator== (const Held&) const = default;
};

inline void PrintTo (const Held& h, std::ostream* os)
{
    *os << "{ usingB " << h.usingB << ", linkAll " << h.linkAll << ", dspVersion " << h.dspVersion << ", program "
        << h.program << ", parameters";
    for (const auto v : h.parameters)
        *os << ' ' << v;
    *os << ", slot A " << h.slotA.size() << " values, slot B " << h.slotB.size() << " values }";
}

inline Held held (QuillfenAudioProcessor& p)
{
    Held h;

    for (auto* parameter : p.getParameters())
    {
        const auto* ranged = static_cast<juce::RangedAudioParameter*> (parameter);
        h.parameters.push_back (ranged->convertFrom0to1 (parameter->getValue()));
    }

    h.usingB = p.isUsingB();
    h.linkAll = p.isLinkAll();
    h.dspVersion = p.getDspVersion();
    h.program = p.getCurrentProgram();
    h.slotA = valuesOf (p.getSlotA());
    h.slotB = valuesOf (p.getSlotB());
    return h;
}
} // namespace state_testing
