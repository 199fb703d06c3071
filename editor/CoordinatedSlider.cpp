#include "editor/CoordinatedSlider.h"

#include "ui/MenuClickShield.h"

#include <algorithm>

namespace qfnui
{
namespace
{
bool isPlainLeftPress (const juce::MouseEvent& e) { return e.mods.isLeftButtonDown() && ! e.mods.isRightButtonDown(); }
} // namespace

CoordinatedSlider::CoordinatedSlider()
    : CoordinatedSlider (MillisecondClock {})
{
}

CoordinatedSlider::CoordinatedSlider (MillisecondClock clockToUse)
    : FeelSlider (std::move (clockToUse))
{
}

CoordinatedSlider::~CoordinatedSlider()
{
    // The framework forgets its drag when the slider goes, without telling the host that the gesture ended.
    flushPendingMouseUp();
    beforeInteraction = nullptr;
}

bool CoordinatedSlider::canInteract()
{
    if (! isEnabled())
        return false;

    if (beforeInteraction)
    {
        const juce::Component::SafePointer<CoordinatedSlider> safe (this);
        const auto check = beforeInteraction;
        const auto allowed = check();

        if (safe == nullptr || ! allowed)
            return false;
    }

    return isEnabled();
}

void CoordinatedSlider::flushPendingMouseUp()
{
    if (! dragActive || ! lastMouseEvent.has_value())
        return;

    dragActive = false;

    // A copy: the release reaches listeners, which may start new events on this slider.
    const auto event = *lastMouseEvent;
    FeelSlider::mouseUp (event);
}

void CoordinatedSlider::mouseDown (const juce::MouseEvent& e)
{
    // Other buttons do nothing at all, not even the framework's popup.
    if (! isPlainLeftPress (e) || ! canInteract())
        return;

    const juce::Component::SafePointer<CoordinatedSlider> safe (this);
    endWheelGesture();

    if (safe != nullptr)
        flushPendingMouseUp();

    if (safe == nullptr || ! isEnabled())
        return;

    lastMouseEvent.emplace (e);
    dragActive = ! isResetClick (e);
    lastDragPos = e.position;
    dragProportion = valueToProportionOfLength (getValue());

    FeelSlider::mouseDown (e);

    // The framework can keep a press for itself (its own single-click reset) or refuse it. Values of a drag it did
    // not open would reach the host outside any gesture, so such a press drags nothing.
    if (safe != nullptr && dragActive && ! (frameworkPress && getThumbBeingDragged() >= 0))
        dragActive = false;
}

void CoordinatedSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragActive || ! isEnabled())
        return;

    lastMouseEvent.emplace (e);

    // Upward movement raises the value; sideways movement does nothing.
    const auto dy = lastDragPos.y - e.position.y;
    lastDragPos = e.position;

    if (dy == 0.0f)
        return;

    const auto fine = (e.mods.getRawFlags() & ostryn4::ui::getModifierScheme().fineModifier) != 0;
    const auto factor = fine ? feel.fineDragFactor : 1.0;
    const auto pixelsForFullRange = (double) std::max (1, getMouseDragSensitivity());

    // Clamped on every event, so moving past an end and back turns round at once.
    dragProportion = std::clamp ((double) dy * factor / pixelsForFullRange + dragProportion, 0.0, 1.0);

    auto newValue = proportionOfLengthToValue (dragProportion);

    if (! fine)
        newValue = ostryn4::ui::applyMagneticSnap (newValue, feel);

    setValue (newValue, juce::sendNotificationSync);
}

void CoordinatedSlider::mouseUp (const juce::MouseEvent& e)
{
    // After a reset click or a flushed drag the release belongs to nothing.
    if (! dragActive)
        return;

    dragActive = false;
    FeelSlider::mouseUp (e);
}

void CoordinatedSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! isPlainLeftPress (e) || ostryn4::ui::MenuClickShield::countClicks (e) < 2 || ! canInteract())
        return;

    const juce::Component::SafePointer<CoordinatedSlider> safe (this);
    endWheelGesture();

    if (safe != nullptr)
        flushPendingMouseUp();

    if (safe == nullptr || ! isEnabled() || inPrepare || ! prepareInteraction (true))
        return;

    const ScopedInternalChange scope (*this);
    juce::Slider::mouseDoubleClick (e);
}

void CoordinatedSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheelDetails)
{
    if (e.mods.isAnyMouseButtonDown() || ! canInteract())
        return;

    const juce::Component::SafePointer<CoordinatedSlider> safe (this);
    flushPendingMouseUp();

    if (safe != nullptr && isEnabled())
        FeelSlider::mouseWheelMove (e, wheelDetails);
}

bool CoordinatedSlider::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers().withoutMouseButtons();

    if (mods != juce::ModifierKeys() && mods != juce::ModifierKeys (juce::ModifierKeys::shiftModifier))
        return false;

    if (! canInteract())
        return false;

    const juce::Component::SafePointer<CoordinatedSlider> safe (this);
    flushPendingMouseUp();

    if (safe != nullptr && isEnabled())
        return FeelSlider::keyPressed (key);

    return false;
}

double CoordinatedSlider::snapValue (double attemptedValue, DragMode) { return attemptedValue; }
} // namespace qfnui
