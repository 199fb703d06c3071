#pragma once

#include "../support/FrameworkAssertions.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <string>
#include <vector>

namespace juce
{
// The framework's Linux dispatch step; the build has no modal loops, so tests drive the queue with it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

/** Loads the freshly built VST3 bundle through the framework's VST3 hosting, as a host would. */
struct HostedPlugin : ::testing::Test
{
    juce::VST3PluginFormat format;

    static juce::File bundlePath()
    {
        // The binary sits in Quillfen.vst3/Contents/<arch>-linux/.
        return juce::File (QUILLFEN_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundlePath().getFullPathName());
        EXPECT_EQ (found.size(), 1) << bundlePath().getFullPathName();

        if (found.isEmpty())
            return {};

        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    static juce::AudioProcessor::BusesLayout layout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    }

    /** Runs the host's message loop until the condition holds or the time-out passes. */
    static bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }

        return true;
    }

    static std::vector<float> parameterValues (juce::AudioPluginInstance& instance)
    {
        std::vector<float> values;
        for (auto* p : instance.getParameters())
            values.push_back (p->getValue());
        return values;
    }

    /** Where the framework's host asserts that a plug-in asks for a restart on the host's message thread: the plug-in's
        framework asks from its own thread while no editor is open, and the host copes. */
    static std::string restartOffTheMessageThread()
    {
        return testing_support::frameworkAssertionPlace ("juce_audio_processors/format_types/juce_VST3PluginFormat.cpp",
                                                         "VST3HostContext::restartComponent (",
                                                         "JUCE_ASSERT_MESSAGE_THREAD");
    }
};
