/*
 * sizeChanged starts a wait only while pictures are showing. advance then adds frame times until
 * settleMs of quiet has passed.
 */
#include "ui/ResizeSettle.h"

namespace ostryn4::ui
{

bool ResizeSettle::sizeChanged (bool showingWithPictures) noexcept
{
    waiting = showingWithPictures;
    quietMs = 0.0f;
    return ! waiting;
}

bool ResizeSettle::advance (float elapsedMs) noexcept
{
    if (! waiting)
        return false;

    // Negative or zero frame times add nothing.
    quietMs += elapsedMs > 0.0f ? elapsedMs : 0.0f;

    if (quietMs < settleMs)
        return false;

    waiting = false;
    return true;
}

} // namespace ostryn4::ui
