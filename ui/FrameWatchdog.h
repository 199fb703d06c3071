#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace ostryn4::ui
{

/** A fallback frame clock: delivers frames from a timer only while the window's vertical-blank frames have stayed
    away for a while. Message thread only. */
class FrameWatchdog : public juce::Timer
{
public:
    /** Seconds on the clock of the vertical-blank timestamps. */
    using SecondsClock = std::function<double()>;

    ~FrameWatchdog() override;

    /** Starts the timer at framesPerSecond (stops it when that is below 1). */
    void start();

    void timerCallback() override;

    /** Receives each frame with its time step in milliseconds. */
    std::function<void (float)> onFrame;
    /** Whether frames are wanted now; empty means always. */
    std::function<bool()> isActive;
    double takeoverDelaySeconds = 0.25;
    int framesPerSecond = 30;
    /** Written by the client on every vertical blank, in seconds on the same clock; -1 for none yet. */
    double lastExternalFrameTime = -1.0;
    double startTime = -1.0;
    double lastDeliveredTime = -1.0;
    /** Empty: juce::Time::getMillisecondCounterHiRes() / 1000. */
    SecondsClock clock;
};

} // namespace ostryn4::ui
