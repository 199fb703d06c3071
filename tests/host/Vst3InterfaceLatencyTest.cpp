#include "Vst3InterfaceHost.h"

#include <gtest/gtest.h>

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
