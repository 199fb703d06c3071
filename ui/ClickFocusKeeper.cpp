#include "ui/ClickFocusKeeper.h"

#include <utility>

namespace ostryn4::ui
{
namespace
{
int recordings = 0;
} // namespace

ClickFocusKeeper::ClickFocusKeeper (juce::Component& ownerToWatch)
    : owner (ownerToWatch)
{
    owner.addMouseListener (this, true);
}

ClickFocusKeeper::~ClickFocusKeeper() { owner.removeMouseListener (this); }

bool ClickFocusKeeper::isRecording() noexcept { return recordings > 0; }

void ClickFocusKeeper::focusChanged()
{
    if (recordings == 0 && juce::Component::getCurrentlyFocusedComponent() == nullptr)
        windowLostFocus = true;
}

void ClickFocusKeeper::mouseDown (const juce::MouseEvent&)
{
    // Reached once the clicked control has handled the press, and with it given the focus where it belongs.
    if (! std::exchange (windowLostFocus, false))
        return;

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* peer = owner.getPeer();

    if (focused == nullptr || peer == nullptr || (focused != &owner && ! owner.isParentOf (focused)) ||
        peer->getLastFocusedSubcomponent() == focused)
        return;

    // The window remembers whatever holds the focus when it hears of a loss; the control then takes it again.
    const juce::Component::SafePointer<juce::Component> clicked (focused);
    ++recordings;
    peer->handleFocusLoss();

    if (clicked != nullptr)
        clicked->grabKeyboardFocus();

    --recordings;
}

} // namespace ostryn4::ui
