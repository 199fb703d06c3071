#include <gtest/gtest.h>

#include "AudioThreadWatch.h"
#include "plugin/PluginProcessor.h"
#include "support/AudioTestSignals.h"

#include <functional>
#include <mutex>
#include <thread>

namespace
{
using audio_thread_watch::Counts;
using audio_thread_watch::ScopedAudioThreadWatch;

// Keep the positive control's allocations from being optimised away.
int* volatile lastAllocation = nullptr;
float* volatile lastBlock = nullptr;

// Runs the work on a thread of its own, as a host's audio thread would, and returns what it counted.
Counts onAudioThread (const std::function<void()>& work)
{
    Counts counts;
    std::thread audio (
        [&]
        {
        ScopedAudioThreadWatch watch;
        work();
        counts = watch.counts();
    });
    audio.join();
    return counts;
}

std::string describe (const Counts& c)
{
    return std::to_string (c.allocations) + " allocations, " + std::to_string (c.frees) + " frees, " +
           std::to_string (c.locks) + " locks, " + std::to_string (c.sleeps) + " sleeps";
}

void setPlain (QuillfenAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// One configuration of the parameters; every field is applied before a round of audio callbacks.
struct Mode
{
    int harmInMode, harmOs;
    bool lowLatency;
    float lookaheadMs, harmIn, harmOut;
    bool soloAndMute, bandOff, upward;
    float mix;
};

std::vector<Mode> everyMode()
{
    std::vector<Mode> modes;
    for (const auto harmInMode : { 0, 1 })
        for (const auto harmOs : { 0, 1, 2 })
            for (const auto lowLatency : { false, true })
                for (const auto mix : { 1.0f, 0.5f }) // one mode to the next moves MIX away from 100 % and back
                    modes.push_back ({ harmInMode, harmOs, lowLatency, harmOs * 4.0f, 0.6f, harmOs == 1 ? 0.7f : 0.0f,
                                       harmOs == 2, lowLatency, harmInMode == 1, mix });
    return modes;
}

void apply (QuillfenAudioProcessor& p, const Mode& m)
{
    setPlain (p, ParamIDs::harmInMode, (float) m.harmInMode);
    setPlain (p, ParamIDs::harmOs, (float) m.harmOs);
    setPlain (p, ParamIDs::lowLatency, m.lowLatency ? 1.0f : 0.0f);
    setPlain (p, ParamIDs::lookaheadMs, m.lookaheadMs);
    setPlain (p, ParamIDs::harmIn, m.harmIn);
    setPlain (p, ParamIDs::harmOut, m.harmOut);
    setPlain (p, ParamIDs::mix, m.mix);
    setPlain (p, bandParameterId (1, "solo"), m.soloAndMute ? 1.0f : 0.0f);
    setPlain (p, bandParameterId (4, "mute"), m.soloAndMute ? 1.0f : 0.0f);
    setPlain (p, bandParameterId (2, "on"), m.bandOff ? 0.0f : 1.0f);
    setPlain (p, bandParameterId (3, "mode"), m.upward ? 1.0f : 0.0f);
    setPlain (p, bandParameterId (0, "detector"), m.upward ? 0.0f : 1.0f);
    setPlain (p, bandParameterId (0, "detHpfHz"), m.upward ? 120.0f : 0.0f);
}
} // namespace

TEST (AudioThread, TheWatchSeesAllocationsLocksAndSleeps)
{
    std::mutex mutex;
    const auto counts = onAudioThread (
        [&]
        {
        auto p = std::make_unique<int> (3);
        lastAllocation = p.get();
        juce::HeapBlock<float> block (100);
        lastBlock = block.get();
        const std::lock_guard<std::mutex> lock (mutex);
        std::this_thread::sleep_for (std::chrono::microseconds (1));
    });

    EXPECT_GE (counts.allocations, 2);
    EXPECT_GE (counts.frees, 2);
    EXPECT_GE (counts.locks, 1);
    EXPECT_GE (counts.sleeps, 1);
}

TEST (AudioThread, ProcessorCallbacksNeitherAllocateLockNorSleep)
{
    // Every mode, MIX at and below 100 %, mono, stereo and mono-to-stereo buses, host blocks shorter and longer than
    // prepared, both edges of a bypass, and a reset request, with parameters changed between rounds as a host would.
    using Set = juce::AudioChannelSet;
    struct Layout
    {
        Set in, out;
        const char* what;
    };
    const Layout layouts[] { { Set::stereo(), Set::stereo(), "stereo" },
                             { Set::mono(), Set::mono(), "mono" },
                             { Set::mono(), Set::stereo(), "mono to stereo" } };

    constexpr int prepared = 256;
    const int hostBlocks[] { 1, 77, prepared, 1000 };
    const auto signal = dsp_test::noise (1000, 0.7f, 12);

    for (const auto& layout : layouts)
    {
        QuillfenAudioProcessor p;
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout.in);
        buses.outputBuses.add (layout.out);
        ASSERT_TRUE (p.setBusesLayout (buses));
        p.prepareToPlay (48000.0, prepared);

        const auto channels = layout.out.size();
        std::vector<juce::AudioBuffer<float>> buffers;
        for (const auto n : hostBlocks)
            buffers.emplace_back (channels, n);
        juce::MidiBuffer midi;

        for (const auto& mode : everyMode())
        {
            apply (p, mode);
            p.engine.resetRequested = mode.harmOs == 1;

            for (auto& b : buffers)
                for (int c = 0; c < channels; ++c)
                    b.copyFrom (c, 0, signal.data(), b.getNumSamples());

            const auto counts = onAudioThread (
                [&]
                {
                for (auto& b : buffers)
                    p.processBlock (b, midi);
                p.engine.resetRequested = true; // a load during the bypass resets the chain underneath it
                for (auto& b : buffers)
                    p.processBlockBypassed (b, midi);
                for (auto& b : buffers)
                    p.processBlock (b, midi);
            });

            EXPECT_EQ (counts.total(), 0)
                << layout.what << ", mode " << mode.harmInMode << ", os " << mode.harmOs
                << (mode.lowLatency ? ", low latency" : "") << ", MIX " << mode.mix << ": " << describe (counts);
        }
    }
}

TEST (AudioThread, EngineRunsEveryBehaviourVersionWithoutAllocating)
{
    // A new processor runs the newest behaviour; the older ones are reached through the engine's settings.
    DspEngine engine;
    engine.prepare (44100.0, 128);
    juce::AudioBuffer<float> buffer (2, 300);
    const auto signal = dsp_test::noise (300, 0.7f, 3);

    for (int version = DspVersion::original; version <= DspVersion::current; ++version)
    {
        for (const auto& mode : everyMode())
        {
            DspSettings s;
            s.dspVersion = version;
            s.harmInMode = mode.harmInMode;
            s.harmOs = mode.harmOs;
            s.lowLatency = mode.lowLatency;
            s.lookaheadMs = mode.lookaheadMs;
            s.harmIn = version == 1 ? 0.0f : mode.harmIn;
            s.harmOut = mode.harmOut;
            s.mix = mode.mix;
            s.bands[1].solo = mode.soloAndMute;
            s.bands[2].on = ! mode.bandOff;

            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, signal.data(), 300);

            const auto counts = onAudioThread (
                [&]
                {
                engine.processHostBlock (buffer, s);
                engine.processHostBlockBypassed (buffer, s);
                engine.processHostBlock (buffer, s);
            });

            EXPECT_EQ (counts.total(), 0) << "version " << version << ": " << describe (counts);
        }
    }
}

TEST (AudioThread, HostAutomationOnTheAudioThreadAddsNothingToTheFrameworksDelivery)
{
    // A VST3 host's automation reaches the processor on the audio thread before each block: the framework sets the
    // parameter and calls its listeners there. That delivery locks the parameter's own listener list; what the
    // processor's listener does on top must be nothing, with link-all on as well. A twin whose listener is detached
    // shows what the framework alone costs.
    QuillfenAudioProcessor listening, detached;

    for (int b = 0; b < numBands; ++b)
        for (const auto* name : bandParameterShortNames)
            detached.apvts.removeParameterListener (bandParameterId (b, name), &detached);

    const auto signal = dsp_test::noise (256, 0.5f, 5);

    const auto automate = [&signal] (QuillfenAudioProcessor& p)
    {
        p.setLinkAll (true);
        p.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        return onAudioThread (
            [&]
            {
            for (int round = 0; round < 4; ++round)
            {
                for (auto* parameter : p.getParameters())
                    parameter->setValueNotifyingHost (round % 2 == 0 ? 0.25f : 0.75f);

                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom (c, 0, signal.data(), 256);

                p.processBlock (buffer, midi);
            }
        });
    };

    const auto own = automate (listening);
    const auto framework = automate (detached);

    EXPECT_EQ (own.allocations + own.frees + own.sleeps, 0) << describe (own);
    EXPECT_EQ (own.locks, framework.locks) << describe (own) << "; the framework alone: " << describe (framework);
}
