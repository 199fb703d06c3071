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
// and the message thread reports latency changes that processing found. Whatever thread a load or a prepare comes
// from, the latency is set there, so that the host reads the new one right after the call, and none of these calls
// waits for the message thread.

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

thread_local bool isHostAudioThread = false;

// Hears each latency change the processor tells its host of, and on which thread.
struct LatencyWatch : juce::AudioProcessorListener
{
    std::atomic<int> toldOnMessageThread { 0 }, toldOnAudioThread { 0 };

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (! details.latencyChanged)
            return;

        if (juce::MessageManager::existsAndIsCurrentThread())
            ++toldOnMessageThread;

        if (isHostAudioThread)
            ++toldOnAudioThread;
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

    /** Returns once another block has run, or after a few seconds; a loaded machine may hold the thread back. */
    void waitForABlock()
    {
        const auto before = blocksRun.load();
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (5);

        while (blocksRun.load() == before && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

private:
    void run()
    {
        isHostAudioThread = true;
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
                    ++blocksRun;
                }
            }

            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    }

    QuillfenAudioProcessor& processor;
    std::mutex lock;
    bool playing = false;
    std::atomic<bool> finished { false };
    std::atomic<int> blocksRun { 0 };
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
        l2 = engine.getOversamplerLatency2x();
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
    int l2 = 0, l4 = 0;
};
} // namespace

TEST_F (LatencyAcrossThreads, HostThreadLoadsAreReadRightAtOnceAndProcessingIsToldFromTheMessageThread)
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
            audio.waitForABlock();
            loads[(round + playingOffset) % loads.size()].into (p);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    };

    whileTheMessageThreadRuns ({ host });

    EXPECT_TRUE (wrong.empty()) << wrong.size() << " wrong, first: " << wrong.front();
    EXPECT_TRUE (playingReports (loads[(rounds - 1 + playingOffset) % loads.size()].latency)) << p.getLatencySamples();
    EXPECT_GT (watch.toldOnMessageThread.load(), 0) << "what processing found";
    EXPECT_EQ (watch.toldOnAudioThread.load(), 0);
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
    EXPECT_EQ (watch.toldOnAudioThread.load(), 0);
}

TEST_F (LatencyAcrossThreads, AHostThreadReadsTheNewLatencyWhileTheMessageThreadWaitsForIt)
{
    // A host whose message thread waits for the thread that restores the session and sets up the audio: no call of
    // that thread can wait for the message thread in turn, and the latency it reads right after each call is the new
    // one. A prepare at another rate changes the lookahead's share.
    constexpr double otherRate = 2.0 * rate;
    const auto prepareAt = [this] (double r) { return [this, r] { p.prepareToPlay (r, blockSize); }; };
    const auto load = [this] (size_t i) { return [this, i] { loads[i].into (p); }; };

    struct Step
    {
        std::string what;
        std::function<void()> call;
        int expected;
    };
    const Step steps[] {
        { "prepared", prepareAt (rate), 0 },
        { loads[0].what.toStdString(), load (0), loads[0].latency },
        { loads[1].what.toStdString(), load (1), 0 },
        { loads[2].what.toStdString(), load (2), loads[2].latency },
        { "prepared at twice the rate", prepareAt (otherRate), 480 + l2 },
        { loads[4].what.toStdString() + " at twice the rate", load (4), 240 },
        { loads[3].what.toStdString(), load (3), 0 },
        { loads[0].what.toStdString() + " at twice the rate", load (0), 960 + l4 },
        { "prepared at the first rate", prepareAt (rate), loads[0].latency },
    };

    std::vector<std::string> wrong;
    {
        const testing_support::ScopedDeadline deadline ("host calls while the message thread waits for them",
                                                        std::chrono::seconds (20));
        std::thread session (
            [&]
            {
            for (const auto& step : steps)
            {
                step.call();

                if (const auto read = p.getLatencySamples(); read != step.expected)
                    wrong.push_back (step.what + ": " + std::to_string (read) + " instead of " +
                                     std::to_string (step.expected));
            }
        });
        session.join();
    }

    EXPECT_TRUE (wrong.empty()) << wrong.size() << " wrong, first: " << wrong.front();
}

TEST_F (LatencyAcrossThreads, AHostThatReactivatesThePlugInWhenToldOfTheChangeComesBackIn)
{
    // Told of a new latency on its message thread, a host may deactivate and prepare the plug-in again from inside
    // that notice, as the VST3 rules ask of it: after a load before audio, and after a change that processing found.
    struct ReactivatingHost : juce::AudioProcessorListener
    {
        explicit ReactivatingHost (QuillfenAudioProcessor& processor)
            : p (processor)
        {
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (! details.latencyChanged || inside)
                return;

            const juce::ScopedValueSetter<bool> nested (inside, true);
            p.releaseResources();
            p.prepareToPlay (rate, blockSize);
            ++reactivations;
        }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        QuillfenAudioProcessor& p;
        bool inside = false;
        int reactivations = 0;
    };

    ReactivatingHost host (p);
    p.addListener (&host);
    p.prepareToPlay (rate, blockSize);

    const testing_support::ScopedDeadline deadline ("a reactivation inside the latency notice",
                                                    std::chrono::seconds (20));
    loads.front().into (p);
    EXPECT_EQ (p.getLatencySamples(), loads.front().latency);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto play = [&]
    {
        buffer.clear();
        p.processBlock (buffer, midi);
    };
    play();

    auto* lookahead = p.apvts.getParameter (ParamIDs::lookaheadMs);
    lookahead->setValueNotifyingHost (lookahead->convertTo0to1 (5.0f));
    play();
    EXPECT_TRUE (playingReports (240 + l4)) << p.getLatencySamples();
    EXPECT_EQ (host.reactivations, 2);

    p.removeListener (&host);
}

TEST_F (LatencyAcrossThreads, AHostThatWaitsInsideTheNoticeForAThreadOfItsOwnIsNotHeldUp)
{
    // Told of a new latency on its message thread, a host may wait there for a worker of its own that loads a state,
    // chooses a program or prepares the same plug-in. The worker gets through, what it set is what the host reads
    // afterwards, and the host hears of each change once.
    struct WaitingHost : juce::AudioProcessorListener
    {
        explicit WaitingHost (std::function<void()> workToWaitFor)
            : work (std::move (workToWaitFor))
        {
        }

        ~WaitingHost() override
        {
            if (worker.joinable())
                worker.join();
        }

        void audioProcessorChanged (juce::AudioProcessor* processor, const ChangeDetails& details) override
        {
            if (! details.latencyChanged)
                return;

            {
                const std::scoped_lock l (lock);
                toldOf.push_back (processor->getLatencySamples());
            }

            if (! juce::MessageManager::existsAndIsCurrentThread() || worker.joinable())
                return;

            worker = std::thread (
                [this]
                {
                work();
                workerDone = true;
            });

            // Bounded, so that a worker that cannot get in fails the test instead of hanging it.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);

            while (! workerDone && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            workerDoneInsideTheNotice = workerDone.load();
        }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        std::vector<int> told()
        {
            const std::scoped_lock l (lock);
            return toldOf;
        }

        const std::function<void()> work;
        std::thread worker;
        std::atomic<bool> workerDone { false };
        bool workerDoneInsideTheNotice = false;
        std::mutex lock;
        std::vector<int> toldOf;
    };

    using Call = std::function<void (QuillfenAudioProcessor&)>;
    const auto load = [this] (size_t i) -> Call
    { return [this, i] (QuillfenAudioProcessor& q) { loads[i].into (q); }; };
    const auto prepareAt = [] (double r) -> Call
    { return [r] (QuillfenAudioProcessor& q) { q.prepareToPlay (r, blockSize); }; };
    const auto play = [] (QuillfenAudioProcessor& q)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        buffer.clear();
        q.processBlock (buffer, midi);
    };
    const auto lookaheadOf5Ms = [] (QuillfenAudioProcessor& q)
    {
        auto* lookahead = q.apvts.getParameter (ParamIDs::lookaheadMs);
        lookahead->setValueNotifyingHost (lookahead->convertTo0to1 (5.0f));
    };
    // The message thread's poll passes on what processing found.
    const auto noticeFromProcessing = [] (QuillfenAudioProcessor& q)
    { testing_support::runMessageLoopUntil ([&q] { return q.getLatencySamples() != 0; }); };

    struct Case
    {
        std::string what;
        std::vector<Call> before;
        Call tellingTheHost, worker;
        std::vector<int> told;
    };
    const Case cases[] {
        { "a state loaded before audio, the worker loads another",
          { prepareAt (rate) },
          load (0),
          load (2),
          { loads[0].latency, loads[2].latency } },
        { "a program chosen before audio, the worker loads a state",
          { prepareAt (rate), load (0) },
          load (1),
          load (4),
          { 0, loads[4].latency } },
        { "a prepare at another rate, the worker chooses a program",
          { prepareAt (rate), load (8) },
          prepareAt (2.0 * rate),
          load (1),
          { 2 * loads[8].latency, 0 } },
        { "a change that processing found, the worker prepares at another rate",
          { prepareAt (rate), play, lookaheadOf5Ms, play },
          noticeFromProcessing,
          prepareAt (2.0 * rate),
          { 240, 480 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QuillfenAudioProcessor processor;

        for (const auto& step : c.before)
            step (processor);

        WaitingHost host ([&] { c.worker (processor); });
        processor.addListener (&host);
        c.tellingTheHost (processor);

        EXPECT_TRUE (host.workerDoneInsideTheNotice);

        if (host.worker.joinable())
            host.worker.join();

        processor.removeListener (&host);
        EXPECT_EQ (processor.getLatencySamples(), c.told.back());
        EXPECT_EQ (host.told(), c.told);
    }
}
