#pragma once

#include <juce_graphics/juce_graphics.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace juce
{
class Component;
}

namespace testing_support
{
/** Runs the message loop of the calling (message) thread for about this long. */
void runMessageLoopFor (int milliseconds);

/** Runs the message loop until the condition holds or the time-out passes; returns the condition's last answer. */
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 5000);

/** Brings the program to the front with this window, asking again while other test programs take the focus away;
    menus and tooltips only open while the program is in front. Returns whether it got there in time. */
bool bringProgramToFront (juce::Component& window, int timeoutMilliseconds = 2000);

/** Gives a component the keyboard focus, asking again while other test programs hold the display's focus. Returns
    whether it has the focus in time. */
bool takeKeyboardFocus (juce::Component& component, int timeoutMilliseconds = 5000);

/** How many requests this process has sent to the window system's server so far (X11; 0 elsewhere). Each one is
    work for both sides, and many are round trips that wait for the answer. */
juce::uint64 windowSystemRequestsSent();

/** Waits until the window system's server has handled every request this process sent, then handles the events
    that came back (a window's late move or resize, exposures) and paints what they left to repaint, so that what
    follows sees none of them. */
void waitForWindowSystem();

/** Has the server send back the events it holds for the program and wakes the framework to handle them when its
    message loop next runs; returns at once. */
void handOnWindowSystemEvents();

/** Runs the message loop until the condition holds or the time is out, waking the framework whenever events wait
    unhandled in the program's queue, and handing them to its handler directly when they still wait at the next
    look, as a host's run loop would. */
bool runMessageLoopUntilHandled (const std::function<bool()>& condition, int timeoutMilliseconds);

/** A folder in the build tree where tests write pictures for people to look at. */
juce::File galleryFolder();

/** Writes an image as "<name>.png" into the gallery folder and returns the file. */
juce::File writeGalleryImage (const juce::String& name, const juce::Image& image);

/** A fresh, empty folder below /tmp, deleted with the object. */
class ScopedTempFolder
{
public:
    ScopedTempFolder();
    ~ScopedTempFolder();

    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedTempFolder)
};

/** Ends the test program with a message naming what was running when the scope is not left within the limit. For
    code that might never return: a test cannot stop it, and would otherwise hang until the run's own time-out. */
class ScopedDeadline
{
public:
    ScopedDeadline (std::string whatRuns, std::chrono::milliseconds limitToUse);
    ~ScopedDeadline();

    /** Starts the limit afresh for the next step of a loop; cheap, as it never wakes the watching thread. */
    void restart (std::string whatRuns);

private:
    using Clock = std::chrono::steady_clock;

    const std::chrono::milliseconds limit;
    std::mutex lock;
    std::condition_variable left;
    std::string what;
    Clock::time_point expiry;
    std::uint64_t step = 0;
    bool hasLeft = false;
    std::thread watcher;

    JUCE_DECLARE_NON_COPYABLE (ScopedDeadline)
};
} // namespace testing_support
