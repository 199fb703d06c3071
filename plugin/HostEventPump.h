#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace Steinberg
{
class FUnknown;
}

namespace ondrel
{

/** Keeps the framework's waiting events (the window system's, its messages and so its timers) handled on a VST3
    host's run loop while editors of the program stay open after another one has closed.

    On Linux the framework's VST3 client hands its event sources to one run loop of the host's, and when one editor
    closes it forgets that run loop for every editor that was given the same one. A host that gives all its editors one
    run loop (Ardour does) is left with none: the editors still open take no event, paint nothing and run no timer
    until the host opens another. So once an editor closes while others stay, a timer on the host's run loop handles
    what the framework has waiting, until the last editor closes; where the framework's own attachment is back it
    finds nothing left to do. It works only on the thread that runs the framework's messages, the host's.

    The host's run loop is the one the instance's component handler gives, as Ardour's does, which gives the same one
    to the editor's frame. The handler is asked of the instance each time, since a host may set or replace it after
    the editor is built. Message thread only. */
class HostEventPump
{
public:
    /** Gives the VST3 host's component handler of the editor's instance as it is now, with a reference held; null
        outside such a host. */
    using HandlerSource = std::function<std::shared_ptr<Steinberg::FUnknown>()>;

    explicit HostEventPump (HandlerSource currentComponentHandler);
    ~HostEventPump();

private:
    const HandlerSource componentHandler;

    JUCE_DECLARE_NON_COPYABLE (HostEventPump)
};

} // namespace ondrel
