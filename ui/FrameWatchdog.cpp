/*
 * Drives frames from a timer as a fallback: a tick delivers a frame only once takeoverDelaySeconds
 * have passed since both the last vertical blank and the start of waiting. The first frame of a
 * takeover gets the nominal step, and later frames get the measured gap.
 */
#include "ui/FrameWatchdog.h"

#include <algorithm>

namespace ostryn4::ui
{

FrameWatchdog::~FrameWatchdog()
{
    stopTimer();
    onFrame = nullptr;
    isActive = nullptr;
}

void FrameWatchdog::start()
{
    // Integer division: 30 fps gives a 33 ms period.
    if (framesPerSecond < 1)
        stopTimer();
    else
        startTimer (1000 / framesPerSecond);
}

void FrameWatchdog::timerCallback()
{
    if (isActive && ! isActive())
    {
        // A hidden window starts its wait afresh when it shows again.
        startTime = -1.0;
        lastDeliveredTime = -1.0;
        return;
    }

    const auto now = clock ? clock() : juce::Time::getMillisecondCounterHiRes() / 1000.0;

    if (startTime < 0.0)
        startTime = now;

    if (now - std::max (lastExternalFrameTime, startTime) < takeoverDelaySeconds)
    {
        lastDeliveredTime = -1.0;
        return;
    }

    // The gap is clamped to 0–100 ms; with no earlier delivery, 30 fps gives a 33.33 ms step.
    const auto stepMs = lastDeliveredTime >= 0.0
                            ? std::clamp ((float) ((now - lastDeliveredTime) * 1000.0), 0.0f, 100.0f)
                            : 1000.0f / (float) std::max (1, framesPerSecond);

    lastDeliveredTime = now;

    if (onFrame)
        onFrame (stepMs);
}

} // namespace ostryn4::ui
