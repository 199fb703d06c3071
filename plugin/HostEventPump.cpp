// The framework's plug-in message thread header, which declares its step of a host-driven event loop, needs the
// framework's X11 declarations, public only with this switch.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "plugin/HostEventPump.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
#endif

#include <algorithm>
#include <vector>

namespace ondrel
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
using namespace Steinberg;

/** The run loop that the host gives through an instance's component handler, with a reference held; null when it
    gives none. */
Linux::IRunLoop* findRunLoop (const HostEventPump::HandlerSource& currentComponentHandler)
{
    const auto componentHandler = currentComponentHandler();
    void* loop = nullptr;

    if (componentHandler == nullptr || componentHandler->queryInterface (Linux::IRunLoop_iid, &loop) != kResultOk)
        return nullptr;

    return static_cast<Linux::IRunLoop*> (loop);
}

/** Handles what the framework has waiting: its window system's events and its messages, timers' included. */
class PumpTimer : public Linux::ITimerHandler
{
public:
    void PLUGIN_API onTimer() override
    {
        // Never on another thread than the framework's messages, which the host's became when it opened an editor.
        auto* messages = juce::MessageManager::getInstanceWithoutCreating();

        if (messages == nullptr || ! messages->isThisTheMessageThread())
            return;

        // Bounded, so that a stream of messages never holds the host's loop.
        for (int round = 0; round < maxRoundsPerTick && juce::dispatchNextMessageOnSystemQueue (true); ++round)
        {
        }
    }

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (wanted, Linux::ITimerHandler_iid) ||
            FUnknownPrivate::iidEqual (wanted, FUnknown_iid))
        {
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    // Lives as long as the program's code: a host that counts references never ends it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    static constexpr int maxRoundsPerTick = 16;
};

constexpr Linux::TimerInterval pumpIntervalMs = 10;

struct Pumps
{
    std::vector<const HostEventPump*> open;
    PumpTimer timer;
    Linux::IRunLoop* loop = nullptr;
    /** The editor whose instance gave the run loop: the loop is the host's for as long as that editor is open. */
    const HostEventPump* loopGiver = nullptr;

    void stop()
    {
        if (loop != nullptr)
        {
            loop->unregisterTimer (&timer);
            loop->release();
        }

        loop = nullptr;
        loopGiver = nullptr;
    }
};

Pumps& pumps()
{
    static Pumps p;
    return p;
}
#endif
} // namespace

HostEventPump::HostEventPump (HandlerSource currentComponentHandler)
    : componentHandler (std::move (currentComponentHandler))
{
#if JUCE_LINUX || JUCE_BSD
    pumps().open.push_back (this);
#endif
}

HostEventPump::~HostEventPump()
{
#if JUCE_LINUX || JUCE_BSD
    auto& p = pumps();
    p.open.erase (std::remove (p.open.begin(), p.open.end(), this), p.open.end());

    if (p.open.empty())
    {
        p.stop();
        return;
    }

    if (p.loop != nullptr && p.loopGiver != this)
        return;

    p.stop();

    // The editors still open are those the framework may have left without a run loop.
    for (const auto* stillOpen : p.open)
    {
        if (auto* loop = findRunLoop (stillOpen->componentHandler))
        {
            if (loop->registerTimer (&p.timer, pumpIntervalMs) == kResultOk)
            {
                p.loop = loop;
                p.loopGiver = stillOpen;
                return;
            }

            loop->release();
        }
    }
#endif
}

} // namespace ondrel
