/*
 * Checks, through tables of events replayed on one fresh ResizeSettle per run, when a size change
 * renders the pictures. Off screen, or before there are any pictures, it renders at once. On
 * screen it waits until frames adding up to 150 ms have passed since the last size change, and
 * then it renders exactly once. After each event the run compares the returned render flag and
 * then isWaiting().
 */
#include <gtest/gtest.h>

#include "ui/ResizeSettle.h"

#include <initializer_list>

using ostryn4::ui::ResizeSettle;

namespace
{
/** A new size, on screen with pictures or not, or a frame of some milliseconds; then whether the pictures are
    rendered at that moment and whether they wait afterwards. */
struct Event
{
    bool isResize, showingWithPictures;
    float frameMs;
    bool render, waiting;
};

Event resized (bool showingWithPictures, bool render, bool waiting)
{
    // A resize carries no frame time; frameMs is zero and is never read for it.
    return { true, showingWithPictures, 0.0f, render, waiting };
}

// showingWithPictures is false here only to fill the field, because frame events go to advance(),
// which takes just the milliseconds.
Event frame (float ms, bool render, bool waiting) { return { false, false, ms, render, waiting }; }

constexpr bool onScreen = true, offScreen = false;

void run (const char* what, std::initializer_list<Event> events)
{
    ResizeSettle settle;
    int index = 0;

    for (const auto& e : events)
    {
        SCOPED_TRACE (testing::Message() << what << ", event " << index++);
        // The event's kind picks the call, and both calls return whether the pictures render at
        // that moment.
        const auto rendered = e.isResize ? settle.sizeChanged (e.showingWithPictures) : settle.advance (e.frameMs);
        EXPECT_EQ (rendered, e.render);
        EXPECT_EQ (settle.isWaiting(), e.waiting);
    }
}
} // namespace

TEST (ResizeSettle, PicturesWaitOnScreenUntilTheSizeHasSettled)
{
    run ("off screen or with no pictures yet, at once",
         { resized (offScreen, true, false), frame (500.0f, false, false) });

    // The second resize restarts the count, so the frames after it make 100 + 49 = 149 ms and
    // still wait; the next 1 ms reaches 150 and renders. The 500 ms frame after that renders
    // nothing more.
    run ("a drag on screen: each step waits, the frames after the last count 150 ms, then once",
         { resized (onScreen, false, true), frame (100.0f, false, true), resized (onScreen, false, true),
           frame (100.0f, false, true), frame (49.0f, false, true), frame (1.0f, true, false),
           frame (500.0f, false, false) });

    // The 0 ms and −1000 ms frames add nothing, so it still takes 149 + 1 ms after them to render.
    run ("frames with no time, or with time running backwards, bring it no nearer",
         { resized (onScreen, false, true), frame (0.0f, false, true), frame (-1000.0f, false, true),
           frame (149.0f, false, true), frame (1.0f, true, false) });

    run ("a step taken off screen renders at once, and nothing waits any more",
         { resized (onScreen, false, true), resized (offScreen, true, false), frame (500.0f, false, false) });
}
