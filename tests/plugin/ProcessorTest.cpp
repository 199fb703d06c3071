/*
 * Checks a freshly built QuillfenAudioProcessor from the outside: its identity and capabilities,
 * its starting flags, program, threshold snapshot and two parameter slots, which bus layouts it
 * accepts, that a mono input reaches both output channels, and that it creates an editor bound to
 * itself. Each test builds its own processor, so no state passes between tests.
 */
#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"

namespace
{
using Set = juce::AudioChannelSet;

// Builds a layout with one input and one output bus, the shape that BusLayouts asks
// checkBusesLayoutSupported about.
juce::AudioProcessor::BusesLayout layout (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (in);
    l.outputBuses.add (out);
    return l;
}

// True only when every child of the slot tree names a known parameter holding its default within
// 1e-4 and the children number exactly numParameters; an unknown id, an off value or a missing or
// extra child gives false.
bool allParametersAtDefaults (const juce::ValueTree& parameters, QuillfenAudioProcessor& processor)
{
    int seen = 0;

    for (const auto& child : parameters)
    {
        auto* p = processor.apvts.getParameter (child["id"].toString());
        // getDefaultValue is normalised, so it is converted to plain units before being compared
        // with the stored plain value.
        if (p == nullptr || std::abs ((float) child["value"] - p->convertFrom0to1 (p->getDefaultValue())) > 1.0e-4f)
            return false;
        ++seen;
    }

    return seen == numParameters;
}
} // namespace

TEST (Processor, IdentityAndCapabilities)
{
    QuillfenAudioProcessor p;
    EXPECT_EQ (p.getName(), "Quillfen");
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
}

TEST (Processor, StartsWithDefaultsFlagsAndSlots)
{
    QuillfenAudioProcessor p;
    EXPECT_FALSE (p.isUsingB());
    EXPECT_FALSE (p.isLinkAll());
    EXPECT_EQ (p.getDspVersion(), DspVersion::current);
    EXPECT_EQ (p.getCurrentProgram(), 0);

    for (int b = 0; b < numBands; ++b)
        EXPECT_EQ (p.getThresholdSnapshot (b), -18.0f) << "band " << b + 1;

    EXPECT_EQ (p.getSlotA().getType().toString(), "PARAMETERS");
    EXPECT_TRUE (allParametersAtDefaults (p.getSlotA(), p));
    EXPECT_TRUE (allParametersAtDefaults (p.getSlotB(), p));
}

TEST (Processor, BusLayouts)
{
    struct Case
    {
        Set in, out;
        bool accepted;
        const char* what;
    };
    // Only mono or stereo input into an output of at least as many channels, up to stereo, is
    // expected to pass; narrowing, surround and disabled buses are refused.
    const Case cases[] {
        { Set::mono(), Set::mono(), true, "mono to mono" },
        { Set::stereo(), Set::stereo(), true, "stereo to stereo" },
        { Set::mono(), Set::stereo(), true, "mono to stereo" },
        { Set::stereo(), Set::mono(), false, "stereo to mono" },
        { Set::stereo(), Set::create5point1(), false, "stereo to 5.1" },
        { Set::create5point1(), Set::create5point1(), false, "5.1 to 5.1" },
        { Set::disabled(), Set::stereo(), false, "disabled input" },
        { Set::stereo(), Set::disabled(), false, "disabled output" },
    };

    QuillfenAudioProcessor p;

    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (layout (c.in, c.out)), c.accepted) << c.what;
}

TEST (Processor, MonoInputIsCopiedToTheSecondChannel)
{
    QuillfenAudioProcessor p;
    ASSERT_TRUE (p.setBusesLayout (layout (Set::mono(), Set::stereo())));
    p.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    // Channel 1 starts cleared and the sine goes into channel 0 only, so any match below has to
    // come from the processor.
    buffer.clear();
    for (int i = 0; i < 64; ++i)
        buffer.setSample (0, i, std::sin ((float) i * 0.1f));

    p.processBlock (buffer, midi);

    // Exact equality rather than nearness: the second channel must be a bit-for-bit copy of the
    // first.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << "sample " << i;
}

TEST (Processor, CreatesAnEditor)
{
    QuillfenAudioProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (&editor->processor, &p);
}
