#pragma once

// The rotary slider inside a PrecisionKnob: a FeelSlider whose every interaction is first cleared with its owner,
// and which drags by its own proportional rule while the framework slider only opens and closes the host gesture.

#include "ui/FeelSlider.h"

#include <functional>
#include <optional>

namespace qfnui
{
class CoordinatedSlider : public ostryn4::ui::FeelSlider
{
public:
    CoordinatedSlider();

    /** Measures the quiet time that ends a wheel or key burst on the given clock. */
    explicit CoordinatedSlider (MillisecondClock clockToUse);

    /** Ends an unfinished drag, so that no host gesture stays open, then releases the owner's check. */
    ~CoordinatedSlider() override;

    /** Asked before every mouse-down, double-click, wheel event and key press; false refuses it. Empty allows. */
    std::function<bool()> beforeInteraction;

    /** False when the slider is disabled, the owner refuses, or the owner's check disabled or destroyed it. */
    bool canInteract();

    /** Delivers the last mouse event of an unfinished drag as its mouse-up, which ends the host gesture; the real
        mouse-up that follows is then ignored. Does nothing when no drag is open. */
    void flushPendingMouseUp();

    bool isDragActive() const noexcept { return dragActive; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheelDetails) override;
    bool keyPressed (const juce::KeyPress& key) override;

protected:
    /** Returns the value unchanged: this slider snaps in its own drag. */
    double snapValue (double attemptedValue, DragMode dragMode) override;

private:
    bool dragActive = false;
    juce::Point<float> lastDragPos;
    double dragProportion = 0.0;
    std::optional<juce::MouseEvent> lastMouseEvent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CoordinatedSlider)
};
} // namespace qfnui
