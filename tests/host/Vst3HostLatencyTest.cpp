#include "../support/FrameworkAssertions.h"
#include "HostedPlugin.h"

namespace
{
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (128) == name)
            return p;
    return nullptr;
}
} // namespace

TEST_F (HostedPlugin, HostSeesTheLatencyChange)
{
    // With no editor open the plug-in's framework client runs a message thread of its own and always asks for the
    // restart from there; the framework's host expects it on the host's message thread, and copes.
    const testing_support::ExpectedFrameworkAssertion restartThread (restartOffTheMessageThread(),
                                                                     "restart asked from the plug-in's own thread");

    auto instance = load (44100.0, 512);
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->setBusesLayout (layout (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo())));
    instance->prepareToPlay (44100.0, 512);
    EXPECT_EQ (instance->getLatencySamples(), 0);

    auto* lookahead = findParameter (*instance, "Lookahead");
    ASSERT_NE (lookahead, nullptr);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // Lookahead runs from 0 to 10 ms: its top is 441 samples at 44.1 kHz, half-way 220.5 rounds to 220.
    struct Step
    {
        float normalised;
        int expected;
    };
    for (const auto step : { Step { 1.0f, 441 }, Step { 0.5f, 220 }, Step { 0.0f, 0 } })
    {
        lookahead->setValueNotifyingHost (step.normalised);
        buffer.clear();
        instance->processBlock (buffer, midi);

        EXPECT_TRUE (pumpUntil ([&] { return instance->getLatencySamples() == step.expected; }))
            << "expected " << step.expected << ", host sees " << instance->getLatencySamples();
    }

    instance->releaseResources();
}
