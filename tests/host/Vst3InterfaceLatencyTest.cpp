#include "../support/TestHelpers.h"
#include "Vst3InterfaceHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
/** What a host reads some time after processing: the plug-in's own message thread has passed on any change. */
int latencyAfterProcessing (vst3_host::Instance& host)
{
    for (int i = 0; i < 20; ++i)
    {
        host.processBlock();
        juce::Thread::sleep (10);
    }

    return host.latencySamples();
}

/** A state saved with these settings, and the latency they give at 48 kHz. */
struct Saved
{
    juce::MemoryBlock state;
    int latency = 0;
};

Saved saveWith (Steinberg::IPluginFactory& factory, double lookahead, int oversampling)
{
    vst3_host::Instance source (factory);
    source.setParameter ("Lookahead", lookahead);
    source.setParameter ("Harmonics In Mode", oversampling > 0 ? 1.0 : 0.0);
    source.setParameter ("Harmonics OS", oversampling / 2.0);
    const auto latency = latencyAfterProcessing (source);
    return { source.getState(), latency };
}

bool toldOfALatencyChange (vst3_host::Instance& host, size_t fromCall)
{
    const auto calls = host.handlerCalls();
    for (auto i = fromCall; i < calls.size(); ++i)
        if (calls[i].what == "restartComponent" && ((int) calls[i].value & Steinberg::Vst::kLatencyChanged) != 0)
            return true;
    return false;
}
} // namespace

// Hosts read the latency when they activate a plug-in (many do so before an offline export) and after restoring its
// state; the plug-in answers with what its settings give before any audio has run.
TEST (Vst3InterfaceLatency, RightAsSoonAsThePlugInIsActivatedOrItsStateLoaded)
{
    vst3_host::Module module (QUILLFEN_VST3_BINARY);
    ASSERT_NE (module.factory, nullptr);

    for (const auto lookahead : { 0.0, 0.5, 1.0 })
    {
        for (const auto oversampling : { 0, 1, 2 })
        {
            SCOPED_TRACE (testing::Message()
                          << "lookahead " << lookahead * 10.0 << " ms, oversampling choice " << oversampling);

            // The settings, saved as a host saves them.
            vst3_host::Instance source (*module.factory);
            ASSERT_TRUE (source.isReady());
            source.setParameter ("Lookahead", lookahead);
            source.setParameter ("Harmonics In Mode", 1.0);
            source.setParameter ("Harmonics OS", oversampling / 2.0);
            const auto expected = latencyAfterProcessing (source);
            const auto state = source.getState();
            EXPECT_GE (expected, (int) (lookahead * 480.0));

            // Deactivated, given the state, activated again.
            vst3_host::Instance reactivated (*module.factory);
            reactivated.setActive (false);
            reactivated.loadState (state);
            reactivated.setActive (true);
            EXPECT_EQ (reactivated.latencySamples(), expected) << "right after the activation";

            // The plug-in tells the host of the loaded state's latency from its own message thread, a moment later.
            juce::Thread::sleep (300);
            const auto callsBeforeAudio = reactivated.handlerCalls().size();
            EXPECT_EQ (latencyAfterProcessing (reactivated), expected);
            EXPECT_FALSE (toldOfALatencyChange (reactivated, callsBeforeAudio)) << "processing changed nothing";

            // Active, given the state before any audio.
            vst3_host::Instance restored (*module.factory);
            restored.loadState (state);
            EXPECT_EQ (restored.latencySamples(), expected) << "right after the state load";
            EXPECT_EQ (latencyAfterProcessing (restored), expected);

            if (expected != 0)
            {
                EXPECT_TRUE (toldOfALatencyChange (restored, 0)) << "the host hears of the new latency";
            }
        }
    }
}

// Once a host has opened the editor, the plug-in's framework runs its message loop on the host's thread. A host that
// then restores a session and sets up its audio on a worker thread, while its own thread waits for that worker, reads
// the new latency right after each call; the plug-in tells it of the change on its own thread once that runs again.
TEST (Vst3InterfaceLatency, RightAtOnceOnAWorkerWhileTheEditorIsOpenAndTheHostWaits)
{
#if JUCE_LOG_ASSERTIONS
    GTEST_SKIP() << "the plug-in's checked build asserts on a state loaded off the thread that runs its editor";
#endif

    vst3_host::Module module (QUILLFEN_VST3_BINARY);
    ASSERT_NE (module.factory, nullptr);

    const auto tenMs = saveWith (*module.factory, 1.0, 0), fiveMsOversampled = saveWith (*module.factory, 0.5, 2);
    ASSERT_EQ (tenMs.latency, 480);
    ASSERT_GT (fiveMsOversampled.latency, 240);

    vst3_host::Instance host (*module.factory);
    ASSERT_TRUE (host.isReady());
    const auto editor = host.openEditor();
    ASSERT_TRUE (editor->isAttached());
    testing_support::runMessageLoopFor (200);

    constexpr int numPrograms = 6;
    struct Step
    {
        const char* what;
        std::function<void()> call;
        int expected;
    };
    const auto reactivateAt = [&host] (double rate)
    {
        return [&host, rate]
        {
            host.setActive (false);
            host.setActive (true, rate);
            };
    };
    const Step steps[] {
        { "10 ms loaded", [&] { host.loadState (tenMs.state); }, 480 },
        { "a program", [&] { host.setProgram (1, numPrograms); }, 0 },
        { "5 ms oversampled loaded", [&] { host.loadState (fiveMsOversampled.state); }, fiveMsOversampled.latency },
        { "reactivated at 96 kHz", reactivateAt (96000.0), fiveMsOversampled.latency + 240 },
        { "another program", [&] { host.setProgram (3, numPrograms); }, 0 },
        { "10 ms loaded at 96 kHz", [&] { host.loadState (tenMs.state); }, 960 },
        { "reactivated at 48 kHz", reactivateAt (48000.0), 480 },
    };

    const auto callsBefore = host.handlerCalls().size();
    std::vector<std::string> wrong;
    {
        const testing_support::ScopedDeadline deadline ("a worker's calls while the host's thread waits for it",
                                                        std::chrono::seconds (30));
        std::thread worker (
            [&]
            {
            for (const auto& step : steps)
            {
                step.call();

                if (const auto read = host.latencySamples(); read != step.expected)
                    wrong.push_back (std::string (step.what) + ": " + std::to_string (read) + " instead of " +
                                     std::to_string (step.expected));
            }
        });
        worker.join();
    }

    EXPECT_TRUE (wrong.empty()) << wrong.size() << " wrong, first: " << wrong.front();

    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return toldOfALatencyChange (host, callsBefore); }));

    const auto calls = host.handlerCalls();

    for (auto i = callsBefore; i < calls.size(); ++i)
    {
        if (calls[i].what == "restartComponent" && ((int) calls[i].value & Steinberg::Vst::kLatencyChanged) != 0)
        {
            EXPECT_TRUE (calls[i].onHostThread) << calls[i].describe();
        }
    }
}

// The same host, told of the new latency on its own thread, may wait there for its worker that loads another state into
// the same instance: the worker gets through, and the host then reads that state's latency.
TEST (Vst3InterfaceLatency, AHostWaitingInsideTheNoticeForAWorkerThatLoadsAStateIsNotHeldUp)
{
#if JUCE_LOG_ASSERTIONS
    GTEST_SKIP() << "the plug-in's checked build asserts on a state loaded off the thread that runs its editor";
#endif

    vst3_host::Module module (QUILLFEN_VST3_BINARY);
    ASSERT_NE (module.factory, nullptr);
    const auto tenMs = saveWith (*module.factory, 1.0, 0), fiveMsOversampled = saveWith (*module.factory, 0.5, 2);

    vst3_host::Instance host (*module.factory);
    ASSERT_TRUE (host.isReady());
    const auto editor = host.openEditor();
    ASSERT_TRUE (editor->isAttached());
    testing_support::runMessageLoopFor (200);

    std::thread worker;
    std::atomic<bool> workerDone { false };
    bool workerDoneInsideTheNotice = false;

    host.onRestartOnHostThread = [&] (Steinberg::int32 flags)
    {
        if ((flags & Steinberg::Vst::kLatencyChanged) == 0 || worker.joinable())
            return;

        worker = std::thread (
            [&]
            {
            host.loadState (fiveMsOversampled.state);
            workerDone = true;
        });

        // Bounded, so that a worker that cannot get in fails the test instead of hanging it.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (! workerDone && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        workerDoneInsideTheNotice = workerDone.load();
    };

    host.loadState (tenMs.state);

    EXPECT_TRUE (workerDoneInsideTheNotice);

    if (worker.joinable())
        worker.join();

    EXPECT_EQ (host.latencySamples(), fiveMsOversampled.latency);
    host.onRestartOnHostThread = nullptr;
}
