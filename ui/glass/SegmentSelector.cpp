/*
 * Implements the segmented choice switch. selectedIndex is set only by the parameter attachment's
 * callback. Clicks go through selectAsGesture as one complete gesture, and keys and wheel go
 * through stepAsPartOfBurst, where the gesture coalescer keeps a single gesture open across steps.
 * Clicks, mouse exit, focus loss and disabling all end any open burst first, and because owner or
 * host callbacks may delete the component, each path checks a SafePointer before touching members
 * again. highlightPos trails selectedIndex and moves only in advanceAnimation.
 */
#include "ui/glass/SegmentSelector.h"

#include "ui/UiText.h"
#include "ui/glass/GlassSurfaces.h"

#include <cmath>

namespace ostryn4::glass
{
SegmentSelector::SegmentSelector (juce::RangedAudioParameter& param, const juce::StringArray& itemsToShow,
                                  bool isVertical, juce::String caption, juce::UndoManager* undo,
                                  ui::GestureCoalescer::MillisecondClock clockToUse)
    : items (itemsToShow)
    , vertical (isVertical)
    , title (std::move (caption))
    , undoManager (undo)
    , burst (std::move (clockToUse))
    , attachment (param,
                  [this] (float value)
                  {
    // The value is read as an item index, rounded and clamped to the item range; with no items the
    // result is 0.
    selectedIndex = juce::jlimit (0, juce::jmax (0, items.size() - 1), (int) std::round (value));
    repaint();
    })
{
    // The coalescer gets the parameter it drives gestures on.
    burst.setParameter (&param);

    // A burst's undo step opens with its first change; edits still waiting for the tree's flush stay out of it.
    const auto openStep = [self = juce::Component::SafePointer<SegmentSelector> (this)]
    {
        if (self != nullptr)
            self->recordChanges();

        if (self != nullptr)
            self->undoManager->beginNewTransaction ("Adjust value");
    };

    // Without an undo manager no start callback is set, so a burst opens no transaction.
    if (undoManager != nullptr)
        burst.setGestureStartCallback (openStep);

    // The accessible title falls back to a generic name, and the description lists every item.
    ui::setTitleAndDescription (*this, title.isEmpty() ? juce::String ("Selector") : title,
                                items.joinIntoString (", "));
    setWantsKeyboardFocus (true);
    // Reads the current parameter value into selectedIndex before highlightPos copies it, so the
    // pill starts on the selection and does not glide in from segment 0.
    attachment.sendInitialUpdate();
    highlightPos = (float) selectedIndex;
}

SegmentSelector::~SegmentSelector() = default;

void SegmentSelector::advanceAnimation()
{
    const auto distance = (float) selectedIndex - highlightPos;

    // Once within 0.002 of the target, the pill stops and repaints end. Each frame covers 32 % of
    // the remaining distance: from 0 toward 2 it moves to 0.64, then 1.08, then 1.37.
    if (std::abs (distance) > 0.002f)
    {
        highlightPos += distance * 0.32f;
        repaint();
    }
}

void SegmentSelector::endBurst() { burst.endGesture(); }

float SegmentSelector::getCaptionHeight() const
{
    // 17 matches paint's 15 px caption plus its 2 px gap, capped at the component height.
    return title.isNotEmpty() ? juce::jmin ((float) getHeight(), 17.0f) : 0.0f;
}

int SegmentSelector::getSegmentAt (juce::Point<int> p) const
{
    const auto tc = getCaptionHeight();

    // Points outside the bounds or on the caption strip return -1.
    if (p.x < 0 || p.x >= getWidth() || (float) p.y < tc || p.y >= getHeight())
        return -1;

    const auto n = juce::jmax (1, items.size());
    // A vertical selector divides the height below the caption and a horizontal one divides the
    // full width. For example, 3 items across 90 px with x 45 gives 3 × 0.5 = 1.5, which is
    // segment 1; the clamp keeps the far edge in the last segment.
    const auto fraction = vertical ? ((float) p.y - tc) / ((float) getHeight() - tc) : (float) p.x / (float) getWidth();
    return juce::jlimit (0, n - 1, (int) ((float) n * fraction));
}

void SegmentSelector::recordChanges()
{
    if (undoManager != nullptr && recordPendingChanges)
    {
        // Calls a copy, so the owner may reassign recordPendingChanges from inside the callback.
        const auto callback = recordPendingChanges;
        callback();
    }
}

void SegmentSelector::selectAsGesture (int index)
{
    // The owner's callback and the host's gesture handling may both delete the selector.
    const juce::Component::SafePointer<juce::Component> self (this);

    // Pending edits are flushed into the previous step before the new transaction opens, and the
    // change is flushed again afterwards so it lands in this one.
    if (undoManager != nullptr)
    {
        recordChanges();

        if (self == nullptr)
            return;

        undoManager->beginNewTransaction();
    }

    // Begins, sets and ends the host gesture in a single call.
    attachment.setValueAsCompleteGesture ((float) index);

    if (self != nullptr)
        recordChanges();
}

void SegmentSelector::stepAsPartOfBurst (int steps)
{
    // Steps are clamped at both ends, so a step past the first or last item leaves the index
    // unchanged.
    const auto index = juce::jlimit (0, juce::jmax (0, items.size() - 1), selectedIndex + steps);

    // A step that finds the end keeps a running burst alive but starts none.
    if (index == selectedIndex)
    {
        burst.keepAlive();
        return;
    }

    const juce::Component::SafePointer<juce::Component> self (this);
    // The first step of a burst triggers the start callback set in the constructor, which opens
    // the burst's undo step.
    burst.setValue ((float) index);

    if (self != nullptr)
        recordChanges();
}

void SegmentSelector::mouseDown (const juce::MouseEvent& e)
{
    // The framework still sends mouse events to disabled components.
    if (! isEnabled())
        return;

    const auto index = getSegmentAt (e.getPosition());

    if (index < 0)
        return;

    const juce::Component::SafePointer<juce::Component> self (this);
    // Any running wheel or key burst is closed before the click, so the click becomes its own
    // gesture; clicking the selected segment only closes the burst.
    burst.endGesture();

    if (self != nullptr && index != selectedIndex)
        selectAsGesture (index);
}

void SegmentSelector::mouseMove (const juce::MouseEvent& e)
{
    // A disabled selector offers nothing to pick, so it shows no hover either.
    const auto index = isEnabled() ? getSegmentAt (e.getPosition()) : -1;

    if (index != hoverIndex)
    {
        hoverIndex = index;
        repaint();
    }
}

void SegmentSelector::mouseExit (const juce::MouseEvent&)
{
    // Whatever the mouse does next is another edit.
    const juce::Component::SafePointer<juce::Component> self (this);
    burst.endGesture();

    if (self == nullptr)
        return;

    hoverIndex = -1;
    repaint();
}

bool SegmentSelector::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    const auto mods = key.getModifiers();
    // Arrows count only without Shift, Ctrl or Alt. Left and up both step back, so either layout
    // works, and any other key returns false for other handlers.
    const auto plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown());
    const auto code = key.getKeyCode();
    int step = 0;

    if (plain && (code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey))
        step = -1;
    else if (plain && (code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey))
        step = 1;
    else
        return false;

    stepAsPartOfBurst (step);
    return true;
}

void SegmentSelector::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheelDetails)
{
    if (! isEnabled())
    {
        // The base class passes the wheel event on to the parent, so scrolling still works over a
        // disabled selector.
        juce::Component::mouseWheelMove (e, wheelDetails);
        return;
    }

    // The accumulator turns wheel deltas into whole steps, using the event time.
    const auto steps = wheel.consume (wheelDetails, e.eventTime.toMilliseconds());

    // Wheel up selects the previous item, as in a list; a movement too small for a step still keeps a burst going.
    if (steps != 0)
        stepAsPartOfBurst (-steps);
    else
        burst.keepAlive();
}

void SegmentSelector::enablementChanged()
{
    if (! isEnabled())
    {
        // Hover is cleared at once, because mouseMove no longer reports it while the selector is
        // disabled.
        hoverIndex = -1;
        const juce::Component::SafePointer<juce::Component> self (this);
        burst.endGesture();

        if (self == nullptr)
            return;
    }

    repaint();
}

// The focus ring comes and goes with the keyboard focus; keys that reach another control are another edit.
void SegmentSelector::focusGained (FocusChangeType) { repaint(); }

void SegmentSelector::focusLost (FocusChangeType)
{
    const juce::Component::SafePointer<juce::Component> self (this);
    burst.endGesture();

    if (self != nullptr)
        repaint();
}

void SegmentSelector::paint (juce::Graphics& g)
{
    // The saved state is created before the dim layer, as ScopedDimIfDisabled requires; the layer
    // ends first, then the state is restored.
    const juce::Graphics::ScopedSaveState saved (g);
    const ScopedDimIfDisabled dim (g, *this);

    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    float bodyTop = 0.0f;

    if (title.isNotEmpty())
    {
        const auto th = juce::jmin (H, 15.0f);
        g.setColour (textMuted);
        g.setFont (ui::makeUiFont (9.5f, true).withExtraKerningFactor (0.12f));
        g.drawText (title, juce::Rectangle<float> (0.0f, 0.0f, W, th), juce::Justification::centred, true);
        // The body starts 2 px below a 15 px caption; both shrink on a component shorter than
        // that.
        bodyTop = th + juce::jmin (H - th, 2.0f);
    }

    const auto bh = H - bodyTop;
    // A horizontal body is a full capsule, while a vertical one uses a fixed 10 px radius.
    const auto cr = vertical ? 10.0f : bh / 2.0f;
    const juce::Rectangle<float> body (0.0f, bodyTop, W, bh);

    g.setColour (surface);
    g.fillRoundedRectangle (body, cr);

    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (body, cr);
        g.reduceClipRegion (clip);

        // An inner shadow over the top 40 % of the body and a faint light line along the bottom,
        // both clipped to the rounded body.
        g.setGradientFill (juce::ColourGradient (black.withAlpha ((juce::uint8) 71), 0.0f, bodyTop,
                                                 black.withAlpha ((juce::uint8) 0), 0.0f, bodyTop + 0.4f * bh, false));
        g.fillRect (juce::Rectangle<float> (0.0f, bodyTop, W, 0.4f * bh));
        g.setColour (white.withAlpha ((juce::uint8) 11));
        g.fillRect (juce::Rectangle<float> (2.0f, bodyTop + bh - 1.2f, W - 4.0f, 1.0f));
    }

    g.setColour (outline.withAlpha ((juce::uint8) 230));
    g.drawRoundedRectangle (0.5f, bodyTop + 0.5f, juce::jmax (0.0f, W - 1.0f), juce::jmax (0.0f, bh - 1.0f), cr, 1.0f);

    // The focus ring sits on the body's edge, inside the component: anything outside it would be clipped away.
    if (hasKeyboardFocus (false))
    {
        g.setColour (accent.withAlpha ((juce::uint8) 166));
        g.drawRoundedRectangle (0.6f, bodyTop + 0.6f, juce::jmax (0.0f, W - 1.2f), juce::jmax (0.0f, bh - 1.2f),
                                juce::jmax (0.0f, cr - 0.6f), 1.2f);
    }

    const auto n = juce::jmax (1, items.size());
    const auto segment = (vertical ? bh : W) / (float) n;
    // The pill sits highlightPos segments along the body, inset 2.5 px on each side; a fractional
    // highlightPos places it between segments during the glide.
    const auto pill = vertical
                          ? juce::Rectangle<float> (2.5f, bodyTop + highlightPos * segment + 2.5f,
                                                    juce::jmax (0.0f, W - 5.0f), juce::jmax (0.0f, segment - 5.0f))
                          : juce::Rectangle<float> (highlightPos * segment + 2.5f, bodyTop + 2.5f,
                                                    juce::jmax (0.0f, segment - 5.0f), juce::jmax (0.0f, bh - 5.0f));
    // A corner limit of half its height makes the pill a capsule.
    paintGlassPill (g, pill, accent, accentLight, pill.getHeight() / 2.0f, false);

    g.setFont (ui::makeUiFont (10.5f, true).withExtraKerningFactor (0.08f));

    for (int i = 0; i < items.size(); ++i)
    {
        const auto cell = vertical ? juce::Rectangle<float> (0.0f, bodyTop + (float) i * segment, W, segment)
                                   : juce::Rectangle<float> ((float) i * segment, bodyTop, segment, bh);
        // The selected label is drawn in the dark base colour over the pill; a hovered label is
        // brighter than the muted rest.
        g.setColour (i == selectedIndex ? base : (i == hoverIndex ? textPrimary : textMuted));
        g.drawText (items[i], cell, juce::Justification::centred, true);
    }
}
} // namespace ostryn4::glass
