#include "../support/TestHelpers.h"
#include "Vst3InterfaceHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
/** One instance with its editor open in a window of the host's. */
struct OpenInstance
{
    OpenInstance (Steinberg::IPluginFactory& factory, vst3_host::HostRunLoop* sharedRunLoop)
        : instance (std::make_unique<vst3_host::Instance> (factory))
        , editor (instance->openEditor (sharedRunLoop))
    {
    }

    /** As a host deletes an instance: its editor's window closes, then the instance goes. */
    void remove()
    {
        editor.reset();
        instance.reset();
    }

    std::unique_ptr<vst3_host::Instance> instance;
    std::unique_ptr<vst3_host::EditorWindow> editor;
    bool lookaheadUp = false;
};

/** Whether the plug-in still handles its events on the host's thread, where its editor paints and takes input: the
    host changes the lookahead, audio meets the change, and the plug-in's timer tells the host of the new latency. */
bool handlesItsEvents (OpenInstance& open)
{
    auto& host = *open.instance;
    open.lookaheadUp = ! open.lookaheadUp;
    const auto callsBefore = host.handlerCalls().size();
    host.setParameter ("Lookahead", open.lookaheadUp ? 0.5 : 0.0);

    const auto toldOnHostThread = [&]
    {
        host.processBlock();
        const auto calls = host.handlerCalls();

        for (auto i = callsBefore; i < calls.size(); ++i)
            if (calls[i].what == "restartComponent" && ((int) calls[i].value & Steinberg::Vst::kLatencyChanged) != 0)
                return calls[i].onHostThread;

        return false;
    };

    return testing_support::runMessageLoopUntil (toldOnHostThread, 2000);
}
} // namespace

// On Linux the framework hands the plug-in's event sources to one run loop of the host's. A host that gives all its
// plug-in windows one run loop (Ardour does) and deletes an instance whose editor is open must leave every other
// editor handling its events: painting, input and timers.
TEST (Vst3InterfaceEditors, AnEditorKeepsHandlingItsEventsWhenAnotherInstanceIsDeleted)
{
    struct Case
    {
        const char* name;
        bool oneRunLoop;
        int instances;
        std::vector<int> deleted; // in this order
    };

    const Case cases[] {
        { "one run loop, the second of two deleted", true, 2, { 1 } },
        { "one run loop, the first of two deleted", true, 2, { 0 } },
        { "one run loop, the second of three deleted, then the first", true, 3, { 1, 0 } },
        { "a run loop for each window, the second of two deleted", false, 2, { 1 } },
    };

    vst3_host::Module module (QUILLFEN_VST3_BINARY);
    ASSERT_NE (module.factory, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        vst3_host::HostRunLoop runLoop;
        std::vector<std::unique_ptr<OpenInstance>> open;

        for (int i = 0; i < c.instances; ++i)
        {
            open.push_back (std::make_unique<OpenInstance> (*module.factory, c.oneRunLoop ? &runLoop : nullptr));
            ASSERT_TRUE (open.back()->instance->isReady() && open.back()->editor->isAttached());
        }

        for (auto& o : open)
            ASSERT_TRUE (handlesItsEvents (*o)) << "before any deletion";

        for (const auto index : c.deleted)
        {
            open[(size_t) index]->remove();

            for (size_t i = 0; i < open.size(); ++i)
            {
                if (open[i]->instance != nullptr)
                {
                    EXPECT_TRUE (handlesItsEvents (*open[i]))
                        << "instance " << i + 1 << " after instance " << index + 1 << " was deleted; the shared run "
                        << "loop serves " << runLoop.numRegistrations() << " of the plug-in's sources";
                }
            }
        }

        open.clear();
        EXPECT_EQ (runLoop.numRegistrations(), 0) << "nothing of the plug-in's is left on the host's run loop";
    }
}
