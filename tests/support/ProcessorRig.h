#pragma once

// A processor driven the way a host drives it: parameters set by ID through their parameter objects, audio through
// processBlock in host blocks.

#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <vector>

namespace testing_support
{
using Signal = std::vector<float>;

struct Stereo
{
    Signal left, right;
};

// A prepared processor, driven through its parameters and its audio callbacks in host blocks.
struct ProcessorRig
{
    QuillfenAudioProcessor p;
    double rate;
    int block;

    ProcessorRig (double sampleRate, int blockSize)
        : rate (sampleRate)
        , block (blockSize)
    {
        p.prepareToPlay (rate, block);
    }

    void set (const juce::String& id, float plainValue)
    {
        auto* param = p.apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    void setBand (int band, const char* name, float plainValue) { set (bandParameterId (band, name), plainValue); }

    void setAllBands (const char* name, float plainValue)
    {
        for (int b = 0; b < numBands; ++b)
            setBand (b, name, plainValue);
    }

    // Reloads the rig's own state as a session saved with an earlier engine behaviour loads: marked with that
    // version, or without a mark for the first one.
    void reloadAsDspVersion (int version)
    {
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());

        if (version == DspVersion::original)
            xml->removeAttribute ("dspVersion");
        else
            xml->setAttribute ("dspVersion", version);

        juce::MemoryBlock old;
        juce::AudioProcessor::copyXmlToBinary (*xml, old);
        p.setStateInformation (old.getData(), (int) old.getSize());
    }

    // Lets every ramp and fade reach its target, then clears the signal state (which also brings every band's
    // solo/mute gain back to 1).
    void settle (bool thenReset = true)
    {
        run (Signal ((size_t) rate / 4, 0.0f));
        p.engine.resetRequested = thenReset;
    }

    Stereo run (const Stereo& in, bool bypassed = false)
    {
        Stereo out = in;
        juce::MidiBuffer midi;

        for (size_t start = 0; start < in.left.size(); start += (size_t) block)
        {
            const auto n = (int) std::min ((size_t) block, in.left.size() - start);
            float* channels[2] { out.left.data() + start, out.right.data() + start };
            juce::AudioBuffer<float> buffer (channels, 2, n);

            if (bypassed)
                p.processBlockBypassed (buffer, midi);
            else
                p.processBlock (buffer, midi);
        }

        return out;
    }

    Signal run (const Signal& mono, bool bypassed = false) { return run (Stereo { mono, mono }, bypassed).left; }
};
} // namespace testing_support
