#include "Vst3InterfaceHost.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
constexpr int numPrograms = 6, bassTightener = 2, presenceControl = 4;

/** One parameter as the plug-in saves it (plain, by id) and as the host sees it (normalised, by title). */
struct Value
{
    const char* title;
    const char* id;
    double plain;
    double normalised;
};

constexpr double threshold (double db) { return (db + 60.0) / 60.0; }
constexpr double ratio (double r) { return (r - 1.0) / 19.0; }

// "Bass Tightener" with the user's edits: two values it leaves alone, one of its own; and two it set, untouched.
const std::vector<Value> editedSession { { "Mix", "mix", 1.5, 0.75 },
                                         { "Threshold 3", "band3_thresh", -30.0, threshold (-30.0) },
                                         { "Threshold 1", "band1_thresh", -45.0, threshold (-45.0) },
                                         { "Ratio 1", "band1_ratio", 5.0, ratio (5.0) },
                                         { "Threshold 2", "band2_thresh", -22.0, threshold (-22.0) } };

// "Presence Control" as it comes.
const std::vector<Value> presence { { "Mix", "mix", 1.0, 0.5 },
                                    { "Threshold 3", "band3_thresh", -18.0, threshold (-18.0) },
                                    { "Threshold 1", "band1_thresh", -18.0, threshold (-18.0) },
                                    { "Ratio 1", "band1_ratio", 4.0, ratio (4.0) },
                                    { "Threshold 4", "band4_thresh", -26.0, threshold (-26.0) } };

/** What the user saved: the program chosen from the host's list, then edited. */
juce::MemoryBlock savedSession (Steinberg::IPluginFactory& factory)
{
    vst3_host::Instance host (factory);
    host.setProgram (bassTightener, numPrograms);
    host.setParameter ("Mix", 0.75);
    host.setParameter ("Threshold 3", threshold (-30.0));
    host.setParameter ("Threshold 1", threshold (-45.0));
    host.processBlock();
    return host.getState();
}

double pluginValue (const juce::MemoryBlock& state, const char* id)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    auto* parameters = xml != nullptr ? xml->getChildByName ("PARAMETERS") : nullptr;
    auto* parameter = parameters != nullptr ? parameters->getChildByAttribute ("id", id) : nullptr;
    return parameter != nullptr ? parameter->getDoubleAttribute ("value") : std::nan ("");
}

/** Audio keeps running, and the plug-in's own message thread has time for anything it queued. */
void settle (vst3_host::Instance& host)
{
    for (int i = 0; i < 30; ++i)
    {
        host.processBlock();
        juce::Thread::sleep (10);
    }
}
} // namespace

// Without an editor, the plug-in's framework runs its own message thread while the host calls from its own, as Ardour
// does when it reopens a session: it sets the remembered program, then loads the saved state.
TEST (Vst3SessionRestore, TheHostAndThePluginEndWithWhatWasLoadedLast)
{
    vst3_host::Module module (QUILLFEN_VST3_BINARY);
    ASSERT_NE (module.factory, nullptr);

    const auto session = savedSession (*module.factory);

    struct Case
    {
        const char* order;
        std::function<void (vst3_host::Instance&)> hostDoes;
        const std::vector<Value>& expected;
    };

    const Case cases[] {
        { "program before state",
          [&] (auto& host)
          {
        host.setProgram (bassTightener, numPrograms);
        host.loadState (session);
         },
          editedSession },
        { "state before the same program",
          [&] (auto& host)
          {
        host.loadState (session);
        host.setProgram (bassTightener, numPrograms);
         },
          editedSession },
        { "another program after state",
          [&] (auto& host)
          {
        host.loadState (session);
        host.setProgram (presenceControl, numPrograms);
         },
          presence },
        };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.order);
        vst3_host::Instance host (*module.factory);
        ASSERT_TRUE (host.isReady());

        c.hostDoes (host);
        settle (host);

        // Neither a program the host chose nor a state it loaded is a user's edit, and the host hears only on its own
        // thread.
        for (const auto& call : host.handlerCalls())
        {
            EXPECT_TRUE (call.onHostThread) << call.describe();
            EXPECT_NE (call.what, "performEdit") << call.describe();
        }

        const auto state = host.getState();

        for (const auto& v : c.expected)
        {
            EXPECT_NEAR (pluginValue (state, v.id), v.plain, 1.0e-4) << "plug-in's " << v.id;
            EXPECT_NEAR (host.hostValue (v.title), v.normalised, 1.0e-4) << "host's " << v.title;
        }
    }
}
