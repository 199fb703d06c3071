/*
 * Checks that a HostEventPump, which reads an instance's component handler through a
 * HandlerSource, ends up with its timer on the run loop of the handler the host set last, and
 * leaves nothing registered once the last pump goes. FakeRunLoop counts timers and references, and
 * FakeHandler hands out its embedded loop when asked for the run loop. Two processors get handlers
 * before or after their pumps are built, and the pumps are then destroyed one at a time while the
 * counts are checked.
 */
#include <gtest/gtest.h>

#include "plugin/HostEventPump.h"
#include "plugin/PluginProcessor.h"

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <memory>
#include <optional>

// The pump finds the host's run loop through the component handler that the instance holds at the moment an editor
// closes, whenever the host set it.

#if JUCE_LINUX || JUCE_BSD
namespace
{
using namespace Steinberg;

/** Counts the references the plug-in holds and the timers it keeps registered. */
struct FakeRunLoop : Linux::IRunLoop
{
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler*, Linux::FileDescriptor) override
    {
        return kResultOk;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler*) override { return kResultOk; }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler*, Linux::TimerInterval) override
    {
        ++timers;
        return kResultOk;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler*) override
    {
        --timers;
        return kResultOk;
    }

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        // Answers both the run loop and FUnknown IIDs with itself and takes a reference, so every
        // successful query must be balanced by a release for the final count of zero to hold.
        if (FUnknownPrivate::iidEqual (wanted, Linux::IRunLoop_iid) || FUnknownPrivate::iidEqual (wanted, FUnknown_iid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    // Plain counters that never delete, because the fakes live on the stack.
    uint32 PLUGIN_API addRef() override { return (uint32) ++references; }
    uint32 PLUGIN_API release() override { return (uint32) --references; }

    int timers = 0, references = 0;
};

/** A host's component handler that gives its run loop, as Ardour's does. */
struct FakeHandler : FUnknown
{
    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        // The run loop query goes to the embedded loop, so that reference is counted on
        // loop.references and not on the handler's own count.
        if (FUnknownPrivate::iidEqual (wanted, Linux::IRunLoop_iid))
            return loop.queryInterface (wanted, obj);

        if (FUnknownPrivate::iidEqual (wanted, FUnknown_iid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return (uint32) ++references; }
    uint32 PLUGIN_API release() override { return (uint32) --references; }

    FakeRunLoop loop;
    int references = 0;
};

// The lambda captures the processor by reference, so each pump built from it must be destroyed
// before that processor.
ondrel::HostEventPump::HandlerSource handlerOf (const QuillfenAudioProcessor& p)
{
    return [&p] { return p.getHostComponentHandler(); };
}
} // namespace

TEST (HostEventPump, TheEditorsLeftOpenGetTheRunLoopOfTheHandlerTheHostGaveLast)
{
    struct Case
    {
        const char* what;
        bool handlerBeforeTheEditors;
    };

    const Case cases[] {
        { "set after the editors were built", false },
        { "replaced after the editors were built", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Declared outside the processors' scope so they outlive them, and the final reference
        // check runs after the processors are destroyed.
        FakeHandler first, last;

        {
            QuillfenAudioProcessor one, two;

            if (c.handlerBeforeTheEditors)
            {
                one.setIComponentHandler (&first);
                two.setIComponentHandler (&first);
            }

            // Each pump is held in something that can be reset, so each can be destroyed at a
            // chosen point in the test.
            auto closing = std::make_unique<ondrel::HostEventPump> (handlerOf (one));
            std::optional<ondrel::HostEventPump> open (std::in_place, handlerOf (two));

            one.setIComponentHandler (&last);
            two.setIComponentHandler (&last);
            // In the first case this handler was never set, so zero also holds there.
            EXPECT_EQ (first.references, 0) << "a replaced handler is given back";
            EXPECT_EQ (last.references, 2) << "each instance holds the handler it keeps";

            closing.reset();
            EXPECT_EQ (last.loop.timers, 1) << "the editor left open is served on the host's run loop";
            EXPECT_EQ (first.loop.timers, 0);

            open.reset();
            EXPECT_EQ (last.loop.timers, 0) << "nothing is left on the run loop after the last editor";
            EXPECT_EQ (last.loop.references, 0);
        }

        EXPECT_EQ (last.references, 0) << "the instances give the handler back when they go";
    }
}
#endif
