/*
 * Gives tests a message loop they drive themselves: runMessageLoopFor dispatches queued messages
 * for a fixed time, and runMessageLoopUntil polls a condition between 5 ms slices of it. Focus and
 * foreground helpers repeat their request on every poll, because other programs on the display can
 * take the focus away again. The gallery helpers save images under the build folder.
 * ScopedTempFolder and ScopedDeadline tie a scratch folder and a watchdog thread to a scope.
 */
#include "support/TestHelpers.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace juce
{
// The framework's own dispatch step (its Linux message loop); the program is built without modal loops, so tests
// drive the queue through this rather than runDispatchLoopUntil.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace testing_support
{
void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    // The do-while dispatches at least once, even when the time given is zero or negative.
    do
    {
        // When nothing was dispatched, the 1 ms sleep keeps the loop from spinning a core while it
        // waits for new messages.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounterHiRes() < end);
}

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    while (! condition())
    {
        // Past the time-out the condition is asked once more, so a success during the last slice
        // still counts. The wait can overshoot the time-out by about one 5 ms slice.
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return condition();

        runMessageLoopFor (5);
    }

    return true;
}

bool bringProgramToFront (juce::Component& window, int timeoutMilliseconds)
{
    return runMessageLoopUntil (
        [&]
        {
        // The request is made again only while the program is not in front, so an earlier success
        // is not disturbed.
        if (! juce::Process::isForegroundProcess())
            window.toFront (true);

        return juce::Process::isForegroundProcess();
        },
        timeoutMilliseconds);
}

bool takeKeyboardFocus (juce::Component& component, int timeoutMilliseconds)
{
    return runMessageLoopUntil (
        [&]
        {
        if (! component.hasKeyboardFocus (false))
            component.grabKeyboardFocus();

        return component.hasKeyboardFocus (false);
        },
        timeoutMilliseconds);
}

juce::File galleryFolder()
{
    const auto* buildDir = std::getenv ("QUILLFEN_BUILD_DIR");
    const auto base = buildDir != nullptr ? juce::File (buildDir) : juce::File::getCurrentWorkingDirectory();
    auto folder = base.getChildFile ("gallery");
    folder.createDirectory();
    return folder;
}

juce::File writeGalleryImage (const juce::String& name, const juce::Image& image)
{
    auto file = galleryFolder().getChildFile (name + ".png");
    // Deleting first means the stream writes a fresh file instead of adding to an older one with
    // the same name.
    file.deleteFile();

    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;

    // An empty File tells the caller that the folder could not be written or the image could not
    // be encoded.
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
        return {};

    return file;
}

ScopedTempFolder::ScopedTempFolder()
{
    std::string pattern = "/tmp/quillfen-folder-XXXXXX";

    // mkdtemp replaces the XXXXXX in the pattern in place, and that filled-in pattern becomes the
    // folder.
    if (::mkdtemp (pattern.data()) == nullptr)
        std::abort();

    folder = juce::File (pattern);
}

ScopedTempFolder::~ScopedTempFolder() { folder.deleteRecursively(); }

ScopedDeadline::ScopedDeadline (std::string whatRuns, std::chrono::milliseconds limitToUse)
    : limit (limitToUse)
    , what (std::move (whatRuns))
    , expiry (Clock::now() + limit)
{
    watcher = std::thread (
        [this]
        {
        std::unique_lock guard (lock);

        while (! hasLeft)
        {
            // A restart moves the expiry later, so waiting for the earlier one and then looking again is enough.
            const auto watchedStep = step;

            // The predicate is true when the scope was left or restart bumped step, and the loop
            // then waits on the current expiry. A false result means the expiry passed with
            // neither, so the program ends.
            if (left.wait_until (guard, expiry, [&] { return hasLeft || step != watchedStep; }))
                continue;

            std::fprintf (stderr, "FAILED: %s did not return within %lld ms\n", what.c_str(),
                          (long long) limit.count());
            std::fflush (stderr);
            // _Exit skips destructors and exit handlers, so a hung test thread cannot hold up the
            // exit.
            std::_Exit (EXIT_FAILURE);
        }
    });
}

ScopedDeadline::~ScopedDeadline()
{
    {
        // hasLeft is set under the lock, so the watcher cannot check it just before it starts
        // waiting and then miss the notify.
        const std::lock_guard guard (lock);
        hasLeft = true;
    }

    left.notify_one();
    watcher.join();
}

void ScopedDeadline::restart (std::string whatRuns)
{
    const std::lock_guard guard (lock);
    what = std::move (whatRuns);
    expiry = Clock::now() + limit;
    // Bumping step lets the watcher, when it wakes at the old expiry, see that a restart happened
    // and wait again.
    ++step;
}
} // namespace testing_support
