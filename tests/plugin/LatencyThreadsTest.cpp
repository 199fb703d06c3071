#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"
#include "support/TestHelpers.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Hosts load states and choose programs on threads of their own, prepare on yet another, while the audio thread runs
// and the message thread reports latency changes that processing found. Whatever thread a load comes from, the
// latency reaches the host from the message thread, and the value the host reads is the one the settings give.

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// Hears each latency change the processor tells its host of, and on which thread.
struct LatencyWatch : juce::AudioProcessorListener
{
    std::atomic<int> toldOnMessageThread { 0 }, toldOnOtherThreads { 0 };

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++(juce::MessageManager::existsAndIsCurrentThread() ? toldOnMessageThread : toldOnOtherThreads);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
};

// A host's audio thread: blocks of silence while playing. Stopping returns once no block runs any more, as a host
// stops its audio before it prepares a plug-in again.
class HostAudio
{
public:
    explicit HostAudio (QuillfenAudioProcessor& p)
        : processor (p)
        , thread ([this] { run(); })
    {
    }

    ~HostAudio()
    {
        finished = true;
        thread.join();
    }

    void setPlaying (bool shouldPlay)
    {
        const std::scoped_lock l (lock);
        playing = shouldPlay;
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        while (! finished)
        {
            {
                const std::scoped_lock l (lock);

                if (playing)
                {
                    buffer.clear();
                    processor.processBlock (buffer, midi);
                }
            }

            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    }

    QuillfenAudioProcessor& processor;
    std::mutex lock;
    bool playing = false;
    std::atomic<bool> finished { false };
    std::thread thread;
};

// One thing a host loads: a saved state or a factory program, and the latency it gives.
struct Load
{
    juce::String what;
    juce::MemoryBlock state; // empty for a program
    int program = -1;
    int latency = 0;

    void into (QuillfenAudioProcessor& p) const
    {
        if (program >= 0)
            p.setCurrentProgram (program);
        else
            p.setStateInformation (state.getData(), (int) state.getSize());
    }
};

// The settings a state holds, and the latency they give at 48 kHz.
struct StateSettings
{
    float lookaheadMs;
    int harmInMode, harmOs;
    bool lowLatency;
    int latency;
};

Load stateLoad (const StateSettings& s)
{
    QuillfenAudioProcessor source;
    const auto set = [&source] (const char* id, float plain)
    {
        auto* parameter = source.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    };
    set (ParamIDs::lookaheadMs, s.lookaheadMs);
    set (ParamIDs::harmInMode, (float) s.harmInMode);
    set (ParamIDs::harmOs, (float) s.harmOs);
    set (ParamIDs::lowLatency, s.lowLatency ? 1.0f : 0.0f);

    Load load;
    load.what = "state with " + juce::String (s.lookaheadMs) + " ms, oversampling " + juce::String (s.harmOs);
    source.getStateInformation (load.state);
    load.latency = s.latency;
    return load;
}

// Every factory program has neither lookahead nor oversampling.
Load programLoad (int index) { return { "program " + juce::String (index), {}, index, 0 }; }

class LatencyAcrossThreads : public testing::Test
{
protected:
    LatencyAcrossThreads()
    {
        DspEngine engine;
        engine.prepare (rate, blockSize);
        const auto l2 = engine.getOversamplerLatency2x();
        l4 = engine.getOversamplerLatency4x();

        const StateSettings states[] {
            { 10.0f, 1, 2, false, 480 + l4 }, { 5.0f, 1, 1, false, 240 + l2 }, { 2.5f, 1, 2, true, 120 },
            { 0.0f, 1, 2, false, l4 },        { 7.0f, 0, 2, false, 336 },
        };

        // States and programs by turns, so that each load changes the latency.
        for (size_t i = 0; i < std::size (states); ++i)
        {
            loads.push_back (stateLoad (states[i]));
            loads.push_back (programLoad ((int) i + 1));
        }

        p.addListener (&watch);
    }

    ~LatencyAcrossThreads() override { p.removeListener (&watch); }

    // Runs the host's threads while this (the message) thread dispatches, until they have all returned.
    static void whileTheMessageThreadRuns (const std::vector<std::function<void()>>& hostThreads)
    {
        std::atomic<int> running { (int) hostThreads.size() };
        std::vector<std::thread> threads;

        for (const auto& work : hostThreads)
        {
            threads.emplace_back (
                [&running, &work]
                {
                work();
                --running;
            });
        }

        EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return running.load() == 0; }, 60000));

        for (auto& t : threads)
            t.join();
    }

    // Whether processing and the message thread bring the host to this latency.
    bool playingReports (int expected)
    {
        return testing_support::runMessageLoopUntil ([&] { return p.getLatencySamples() == expected; });
    }

    QuillfenAudioProcessor p;
    LatencyWatch watch;
    std::vector<Load> loads;
    int l4 = 0;
};
} // namespace

TEST_F (LatencyAcrossThreads, HostThreadLoadsAreToldFromTheMessageThreadAndReadRightAtOnce)
{
    HostAudio audio (p);
    std::vector<std::string> wrong;
    const auto check = [&] (const Load& expected, const char* when)
    {
        if (const auto reported = p.getLatencySamples(); reported != expected.latency)
            wrong.push_back (std::string (when) + " " + expected.what.toStdString() + ": " + std::to_string (reported) +
                             " instead of " + std::to_string (expected.latency));
    };

    // One host thread stops its audio, prepares, loads, reads the latency and plays again; while it plays it loads
    // once more, which reaches the host through processing and the message thread.
    constexpr size_t rounds = 40, playingOffset = 3;
    const auto host = [&]
    {
        const Load defaults;

        for (size_t round = 0; round < rounds; ++round)
        {
            audio.setPlaying (false);
            p.prepareToPlay (rate, blockSize);
            check (round == 0 ? defaults : loads[(round - 1 + playingOffset) % loads.size()], "prepared with");

            const auto& before = loads[round % loads.size()];
            before.into (p);
            check (before, "loaded");

            audio.setPlaying (true);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            loads[(round + playingOffset) % loads.size()].into (p);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    };

    whileTheMessageThreadRuns ({ host });

    EXPECT_TRUE (wrong.empty()) << wrong.size() << " wrong, first: " << wrong.front();
    EXPECT_TRUE (playingReports (loads[(rounds - 1 + playingOffset) % loads.size()].latency)) << p.getLatencySamples();
    EXPECT_GT (watch.toldOnMessageThread.load(), 0);
    EXPECT_EQ (watch.toldOnOtherThreads.load(), 0);
}

TEST_F (LatencyAcrossThreads, EndsRightWhenLoadsMeetPreparesOnAnotherThread)
{
    HostAudio audio (p);

    // One host thread prepares and plays, as a host does around a change of its audio set-up, while another loads
    // states and programs as it restores a session or the user picks them; neither waits for the other.
    const auto activation = [&]
    {
        for (int round = 0; round < 60; ++round)
        {
            audio.setPlaying (false);
            p.prepareToPlay (round % 2 == 0 ? rate : rate / 2.0, blockSize);
            p.prepareToPlay (rate, blockSize);
            std::this_thread::sleep_for (std::chrono::microseconds (round % 3 * 500));
            audio.setPlaying (true);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        // Prepared once more, and no audio after: what the host reads then comes from the settings alone.
        audio.setPlaying (false);
        p.prepareToPlay (rate, blockSize);
    };
    const auto session = [&]
    {
        for (size_t round = 0; round < 3 * loads.size(); ++round)
        {
            loads[round % loads.size()].into (p);
            std::this_thread::sleep_for (std::chrono::microseconds (700));
        }

        loads.front().into (p);
    };

    whileTheMessageThreadRuns ({ activation, session });

    EXPECT_EQ (p.getLatencySamples(), loads.front().latency);
    EXPECT_EQ (watch.toldOnOtherThreads.load(), 0);
}

TEST_F (LatencyAcrossThreads, AMessageThreadThatWaitsForTheLoadOnlyDelaysTheReport)
{
    p.prepareToPlay (rate, blockSize);

    // A host whose message thread waits for the thread that restores the session: the load cannot wait for the
    // message thread in turn, and the report follows once that thread runs again.
    {
        const testing_support::ScopedDeadline deadline ("a load while the message thread waits for it",
                                                        std::chrono::seconds (20));
        std::thread restore (
            [this]
            {
            loads.front().into (p);

            // The host then sets a control from its own record, before any audio.
            auto* lookahead = p.apvts.getParameter (ParamIDs::lookaheadMs);
            lookahead->setValueNotifyingHost (lookahead->convertTo0to1 (5.0f));
        });
        restore.join();
    }

    EXPECT_EQ (p.getLatencySamples(), 0) << "nothing reported while the message thread waited";
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return p.getLatencySamples() == 240 + l4; }))
        << p.getLatencySamples() << ": the report gives what the settings give by then";
    EXPECT_EQ (watch.toldOnOtherThreads.load(), 0);
}
