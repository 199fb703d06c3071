#pragma once

namespace ostryn4::ui
{

/** When a component renders again the pictures that are costly to make at its size. A drag on a window's corner
    gives it a new size every few milliseconds, and rendering them at each step would keep the window's thread busy
    for the whole drag: while the component is on screen and has pictures to show, they wait until its size has
    stayed the same for settleMs of frames, and the component shows its earlier ones meanwhile. Message thread only. */
class ResizeSettle
{
public:
    /** The component has a new size. True when its pictures are to be rendered now: it is off screen or has none to
        show yet. */
    bool sizeChanged (bool showingWithPictures) noexcept;

    /** A frame of elapsedMs has passed. True once, at the frame at which the size has settled and the pictures that
        waited are due. */
    bool advance (float elapsedMs) noexcept;

    /** The pictures wait for the size to settle. */
    bool isWaiting() const noexcept { return waiting; }

    float settleMs = 150.0f;

private:
    bool waiting = false;
    float quietMs = 0.0f;
};

} // namespace ostryn4::ui
