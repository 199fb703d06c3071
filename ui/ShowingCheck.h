#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ostryn4::ui
{

/** Whether a component is showing, with juce::Component::isShowing()'s answer, for callers that ask on every frame.
    The visibility of the component and its parents is read on each call; whether its window is minimised costs a
    round trip to the X server on Linux, so that is asked again only after minimisedRecheckMs or for another window.
    Message thread only. */
class ShowingCheck
{
public:
    bool isShowing (const juce::Component& component);

    int minimisedRecheckMs = 250;
    /** Empty: juce::Time::getMillisecondCounter(). */
    std::function<juce::uint32()> clock;

private:
    juce::uint32 peerID = 0, askedAtMs = 0;
    bool asked = false, minimised = false;
};

} // namespace ostryn4::ui
