#pragma once

#include "ui/GestureCoalescer.h"
#include "ui/KnobFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ostryn4::ui
{

/** The toolkit's slider: a framework slider that drags, steps, snaps and resets by its KnobFeel. Fine drags scale the
    mouse movement, the host's reset modifier resets with a click, and each burst of wheel or arrow steps reaches the
    parameter attachment as one drag (one host gesture) that closes after the bursts' quiet time without a step.
    Message thread only. */
class FeelSlider : public juce::Slider, private juce::Timer
{
public:
    /** Millisecond counter the burst's quiet time is measured on; wraps like juce::Time::getMillisecondCounter. */
    using MillisecondClock = std::function<juce::uint32()>;

    FeelSlider();

    /** Measures the quiet time that ends a burst on the given clock instead of the framework's millisecond counter. */
    explicit FeelSlider (MillisecondClock clock);

    /** Ends an open burst (and with it its host gesture) before the slider goes. */
    ~FeelSlider() override;

    /** Called before the user starts changing the value, so the owner can end other edits first. */
    std::function<void()> onInteractionStart;

    /** Copies the feel; a feel that resets on double-click also sets the framework's double-click return value. */
    void setFeel (const KnobFeel& newFeel);
    const KnobFeel& getFeel() const noexcept { return feel; }

    /** Runs before every user interaction: optionally ends the burst, then tells the owner. False when the slider is
        disabled, was destroyed by the callback, or the call re-entered itself. */
    bool prepareInteraction (bool endWheelFirst);

    /** Moves the value by whole grid steps inside the open burst, opening one when none is open. */
    void stepBy (int steps, bool fine);

    /** Closes the open burst now; safe to call at any time. */
    void endWheelGesture();

    bool isWheelGestureOpen() const noexcept { return wheelDrag != nullptr; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheelDetails) override;
    bool keyPressed (const juce::KeyPress& key) override;

protected:
    void startedDragging() override;
    double snapValue (double attemptedValue, DragMode dragMode) override;

    /** Marks the slider's own changes for the scope, so that startedDragging can tell them from the user's. */
    class ScopedInternalChange
    {
    public:
        explicit ScopedInternalChange (FeelSlider& s);
        ~ScopedInternalChange();

    private:
        juce::Component::SafePointer<FeelSlider> slider;
        bool previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedInternalChange)
    };

    bool isResetClick (const juce::MouseEvent& e) const;
    juce::uint32 now() const;

    KnobFeel feel { 0.0 };
    WheelStepAccumulator wheel;
    juce::Point<float> virtualPos, lastPos;
    bool fineActive = false;
    std::unique_ptr<juce::Slider::ScopedDragNotification> wheelDrag;
    bool creatingWheelDrag = false;
    bool inPrepare = false;
    bool internalChange = false;
    /** The framework slider saw the current press; only then do its drags and its release go to the framework. */
    bool frameworkPress = false;
    juce::uint32 lastWheelMs = 0;
    int wheelIdleMs = GestureCoalescer::burstQuietMs;
    juce::int64 lastWheelEventTime = 0;

private:
    void timerCallback() override;
    /** The slider's own view of its range, which its wheel and arrow steps move along. */
    juce::NormalisableRange<double> getSteppingRange();
    void forwardPressToFramework (const juce::MouseEvent& e);
    void releaseFrameworkPress (const juce::MouseEvent& e);

    MillisecondClock clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeelSlider)
};

} // namespace ostryn4::ui
