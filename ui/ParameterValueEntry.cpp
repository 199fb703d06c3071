/*
 * Shows a parameter's value as text in a box and lets the user change it. Return or a click opens
 * a text field for an exact value, a click with exactly the reset modifier returns the parameter
 * to its default, and the wheel and arrow keys step it through a gesture coalescer. The attachment
 * pushes each parameter change into value and repaints. Owner callbacks and focus changes can run
 * code that deletes the box, so methods keep a SafePointer and stop once it is null.
 */
#include "ui/ParameterValueEntry.h"

#include "ui/MenuClickShield.h"
#include "ui/NumberText.h"
#include "ui/UiText.h"

#include <cmath>
#include <limits>
#include <utility>

namespace ostryn4::ui
{
namespace
{
// Equal within float rounding: the relative tolerance of one epsilon, or any difference below the smallest normal.
bool nearlyEqual (float a, float b)
{
    // Example: 1.0f and the next float above it differ by exactly epsilon, which is within epsilon
    // times the larger, so they count as equal.
    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min() ||
           difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}
} // namespace

void setParameterAsGesture (juce::RangedAudioParameter& param, juce::UndoManager* undoManager, float plainValue,
                            const juce::Component::SafePointer<juce::Component>& box)
{
    const auto& range = param.getNormalisableRange();
    // The plain value is snapped to the range's legal steps before it is normalised, so the
    // comparison and the host both see a legal value.
    const auto normalised = range.convertTo0to1 (range.snapToLegalValue (plainValue));

    // When the parameter already holds this value within rounding, nothing is sent and no undo
    // transaction is opened.
    if (nearlyEqual (normalised, param.getValue()))
        return;

    // A new transaction keeps this change apart from earlier edits in the undo history.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    // A host must never see the end of a gesture it was not told had begun.
    if (box == nullptr)
        return;

    // Begin, set and end together make one gesture, so the host sees a single change.
    param.beginChangeGesture();

    if (box != nullptr)
        param.setValueNotifyingHost (normalised);

    param.endChangeGesture();
}

ParameterValueEntry::ParameterValueEntry (juce::RangedAudioParameter& parameter, juce::String name,
                                          juce::String tooltip, juce::UndoManager* undo,
                                          GestureCoalescer::MillisecondClock clock)
    : coalescer (std::move (clock))
    , param (parameter)
    , undoManager (undo)
    , attachment (
          parameter,
          [this] (float newValue)
          {
    // Runs for each parameter change, including the initial update sent at the end of the
    // constructor, so value mirrors the parameter.
    value = newValue;
    repaint();
          },
          undo)
{
    setName (name);
    setTitle (name);
    setWantsKeyboardFocus (true);
    setTooltip (tooltip);

    // The default display text is the parameter's own text for the snapped, normalised value, up
    // to 64 characters.
    valueToText = [&parameter] (float v)
    {
        const auto& range = parameter.getNormalisableRange();
        return parameter.getText (range.convertTo0to1 (range.snapToLegalValue (v)), 64);
    };

    // By default a typed text is read as a bare number with no unit suffix.
    textToValue = [] (const juce::String& text) { return parseEnteredNumber (text, {}); };

    editor.setName (name + " exact value");
    // The font follows scale; setScale sets it again when scale changes.
    editor.setFont (makeUiFont (14.0f * scale, false));
    editor.setJustification (juce::Justification::centredLeft);
    editor.setSelectAllWhenFocused (true);
    editor.setMultiLine (false);
    editor.onTextChange = [this] { handleEditorTextChange(); };
    editor.onReturnKey = [this] { commitText(); };
    editor.onEscapeKey = [this] { cancelEdit(); };
    editor.onFocusLost = [this] { handleEditorFocusLoss(); };
    // Added hidden; showEditor makes it visible.
    addChildComponent (editor);

    coalescer.setParameter (&param);

    // Each gesture the coalescer starts opens its own undo transaction.
    if (undoManager != nullptr)
        coalescer.setGestureStartCallback ([um = undoManager] { um->beginNewTransaction ("Adjust value"); });

    // Sent last, once the field and coalescer are set up, so the first value reaches the box.
    attachment.sendInitialUpdate();
    applyEditorColours();
}

ParameterValueEntry::~ParameterValueEntry()
{
    // Going away is not a commit.
    editing = false;
    // With editing off and no callback, a focus loss while the field is torn down cannot commit.
    editor.onFocusLost = nullptr;
    // A wheel or key gesture still open is ended, so the host sees its end.
    coalescer.endGesture();
}

// Without a canInteract callback, interaction is always allowed.
bool ParameterValueEntry::interactionAllowed() const { return ! canInteract || canInteract(); }

bool ParameterValueEntry::prepareInteraction()
{
    const juce::Component::SafePointer<juce::Component> safe (this);

    if (onInteractionStart)
    {
        // Copied before the call, so the callback may replace onInteractionStart while it runs.
        const auto callback = onInteractionStart;
        callback();
    }

    // The callback may have deleted this box; the caller gets false and must touch no member.
    if (safe == nullptr)
        return false;

    // Asked again, since the callback may have changed what canInteract answers.
    return interactionAllowed();
}

void ParameterValueEntry::setTextConverters (ValueToText newValueToText, TextToValue newTextToValue)
{
    // An open edit is closed without a commit, since its text came from the old converters.
    const auto wasOpen = std::exchange (editing, false);
    clearError();
    hideField (wasOpen);
    repaint();

    valueToText = std::move (newValueToText);
    textToValue = std::move (newTextToValue);
    repaint();
}

void ParameterValueEntry::setFeel (const KnobFeel& newFeel)
{
    const juce::Component::SafePointer<juce::Component> safe (this);
    // The open gesture ends under the old feel before the new one applies; ending it may delete
    // the box.
    coalescer.endGesture();

    if (safe != nullptr)
        feel = newFeel;
}

void ParameterValueEntry::setScale (float newScale)
{
    // Held to 0.75 to 2.5: a scale of 3 becomes 2.5, and the field's font 35.
    scale = juce::jlimit (0.75f, 2.5f, newScale);
    editor.setFont (makeUiFont (14.0f * scale, false));
    resized();
    repaint();
}

void ParameterValueEntry::applyEditorColours()
{
    editor.setColour (juce::TextEditor::backgroundColourId, backgroundColour);
    editor.setColour (juce::TextEditor::textColourId, textColour);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::highlightColourId, accentColour.withAlpha ((juce::uint8) 0x4C));
}

void ParameterValueEntry::endGestureAndRepaint()
{
    const juce::Component::SafePointer<juce::Component> safe (this);
    coalescer.endGesture();

    if (safe != nullptr)
        repaint();
}

void ParameterValueEntry::showEditor()
{
    // An open field is not reopened, so its typed text stays.
    if (! isEnabled() || editing)
        return;

    // prepareInteraction runs the owner's start callback, which may bar interaction or delete the
    // box.
    if (! interactionAllowed() || ! prepareInteraction())
        return;

    const juce::Component::SafePointer<juce::Component> safe (this);
    // A wheel or key gesture still open is finished before typing begins.
    coalescer.endGesture();

    if (safe == nullptr || ! interactionAllowed())
        return;

    clearError();
    editing = true;
    // The starting text is kept so commitText can tell an unchanged field and cancel rather than
    // set.
    textAtEditStart = valueToText (value);
    editor.setText (textAtEditStart, false);
    // The click that opened the field may go on as a double-click; EntryField keeps the whole text
    // selected through it.
    editor.keepOpeningSelection = true;
    editor.setVisible (true);

    // An entry drawn off screen has no window to take the focus in.
    if (editor.isShowing())
        editor.grabKeyboardFocus();

    editor.selectAll();
    repaint();
}

// Sends a key to the open field even when the focus is elsewhere; true means the key was taken,
// also when the field closed meanwhile.
bool ParameterValueEntry::passKeyToOpenField (const juce::KeyPress& key)
{
    if (! editing || ! editor.isShowing())
        return false;

    const juce::Component::SafePointer<juce::Component> safe (this);

    if (! editor.hasKeyboardFocus (false))
    {
        // Gaining the focus selects the whole text; what was typed or selected before stays as it was.
        const auto selection = editor.getHighlightedRegion();
        const auto caret = editor.getCaretPosition();
        editor.grabKeyboardFocus();

        // The control that loses the focus may run code of its own.
        if (safe == nullptr || ! editing)
            return true;

        if (selection.isEmpty())
            editor.setCaretPosition (caret);
        else
            editor.setHighlightedRegion (selection);
    }

    editor.keyPressed (key);
    return true;
}

void ParameterValueEntry::hideField (bool wasOpen)
{
    const juce::Component::SafePointer<juce::Component> safe (this);

    // Only a field that was open and holds the focus inside this box hands the focus on before it
    // hides.
    if (wasOpen && hasKeyboardFocus (true))
        handFocusOn();

    if (safe != nullptr)
        editor.setVisible (false);
}

void ParameterValueEntry::handFocusOn()
{
    // A box closed while it held the focus keeps neither the focus nor its outline: the keys go on to the control
    // it belongs to, or else to what encloses it.
    const juce::Component::SafePointer<juce::Component> safe (this);

    if (onCloseWithFocus)
    {
        const auto callback = onCloseWithFocus;
        callback();

        // The callback may have moved the focus itself; then nothing more is done.
        if (safe == nullptr || ! hasKeyboardFocus (true))
            return;
    }

    auto* taker = getParentComponent();

    // Walks up to the nearest enabled ancestor that wants the keyboard focus.
    while (taker != nullptr && ! (taker->getWantsKeyboardFocus() && taker->isEnabled()))
        taker = taker->getParentComponent();

    // Only a component on screen can take the focus.
    if (taker != nullptr && taker->isShowing())
        taker->grabKeyboardFocus();
    else
        giveAwayKeyboardFocus();
}

//==============================================================================
bool ParameterValueEntry::EntryField::continuesOpeningClick (const juce::MouseEvent& e) const
{
    // True only while the opening selection is kept and the event is the second or a later click
    // of a multi-click.
    return keepOpeningSelection && MenuClickShield::countClicks (e) > 1;
}

void ParameterValueEntry::EntryField::mouseDown (const juce::MouseEvent& e)
{
    if (continuesOpeningClick (e))
    {
        selectAll();
        return;
    }

    // Any other press ends the kept selection and acts as a normal press in the text.
    keepOpeningSelection = false;
    juce::TextEditor::mouseDown (e);
}

void ParameterValueEntry::EntryField::mouseDrag (const juce::MouseEvent& e)
{
    // Drags of the opening click do not move the selection.
    if (! continuesOpeningClick (e))
        juce::TextEditor::mouseDrag (e);
}

void ParameterValueEntry::EntryField::mouseUp (const juce::MouseEvent& e)
{
    // The base class handles the release first; the whole text is then selected again.
    juce::TextEditor::mouseUp (e);

    if (continuesOpeningClick (e))
        selectAll();
}

void ParameterValueEntry::EntryField::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (continuesOpeningClick (e))
    {
        selectAll();
        return;
    }

    // Word and line selection count the clicks too.
    const auto clicks = MenuClickShield::countClicks (e);

    if (clicks < 2)
        return;

    // Rebuilt with the count from countClicks, so a click that only closed a menu does not count
    // toward word or line selection.
    juce::TextEditor::mouseDoubleClick (juce::MouseEvent (e.source, e.position, e.mods, e.pressure, e.orientation,
                                                          e.rotation, e.tiltX, e.tiltY, e.eventComponent,
                                                          e.originalComponent, e.eventTime, e.mouseDownPosition,
                                                          e.mouseDownTime, clicks, e.mouseWasDraggedSinceMouseDown()));
}

// True when the edit is over (set, unchanged or not open); false when the text is refused or
// interaction is barred, and the field stays open.
bool ParameterValueEntry::commitText()
{
    if (! editing)
        return true;

    const auto text = editor.getText();

    if (text == textAtEditStart)
    {
        cancelEdit();
        return true;
    }

    if (! interactionAllowed())
        return false;

    const auto typed = textToValue (text);
    const auto& range = param.getNormalisableRange();

    // Values outside start to end are refused, not clamped: with a range of 0 to 100, "150" shows
    // the error.
    if (typed.has_value() && std::isfinite (*typed) && *typed >= range.start && *typed <= range.end)
    {
        const auto newValue = range.snapToLegalValue (*typed);

        // Not editing before the field hides, so its focus loss does not commit a second time.
        editing = false;
        clearError();

        const juce::Component::SafePointer<juce::Component> safe (this);
        hideField (true);

        if (safe == nullptr)
            return true;

        // Compared with the shown value after snapping; setParameterAsGesture also skips values
        // equal within rounding.
        if (newValue != value)
            setParameterAsGesture (param, undoManager, newValue, safe);

        if (safe != nullptr)
            repaint();

        return true;
    }

    // The field stays open with the refused text; the message serves as both tooltip and
    // accessible description, and resized makes room for the error mark.
    errorShown = true;
    rejectedText = text;

    const auto message = "Invalid value. Enter " + valueToText (range.start) + " to " + valueToText (range.end);
    editor.setTooltip (message);
    setDescription (message);
    resized();
    repaint();
    return false;
}

void ParameterValueEntry::cancelEdit()
{
    const auto wasOpen = std::exchange (editing, false);
    clearError();

    const juce::Component::SafePointer<juce::Component> safe (this);
    hideField (wasOpen);

    if (safe != nullptr)
        repaint();
}

void ParameterValueEntry::clearError()
{
    const auto wasShown = errorShown;
    errorShown = false;
    rejectedText.clear();
    setDescription ({});
    // The field's tooltip goes back to the box's own.
    editor.setTooltip (getTooltip());

    // The layout changes only when an error was shown, so only then is it redone.
    if (wasShown)
        resized();
}

void ParameterValueEntry::handleEditorTextChange()
{
    // The error stays until the text differs from the refused one.
    if (errorShown && editor.getText() != rejectedText)
        clearError();

    repaint();
}

void ParameterValueEntry::handleEditorFocusLoss()
{
    // The field reports a focus loss later, by message; by then a new edit may hold the focus again.
    if (! editing || editor.hasKeyboardFocus (false))
        return;

    // The owner is busy with something else: keep the typed text rather than apply or lose it.
    if (editor.getText() != textAtEditStart && ! interactionAllowed())
        return;

    const juce::Component::SafePointer<juce::Component> safe (this);

    // A refused text is dropped when the field is left.
    if (! commitText() && safe != nullptr)
        cancelEdit();
}

void ParameterValueEntry::mouseEnter (const juce::MouseEvent&) { repaint(); }

// Leaving the box ends a wheel gesture.
void ParameterValueEntry::mouseExit (const juce::MouseEvent&) { endGestureAndRepaint(); }

void ParameterValueEntry::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled() || e.mods.isRightButtonDown() || ! interactionAllowed())
        return;

    // Any modifiers other than exactly the reset modifier open the field; exactly the reset
    // modifier resets.
    if (e.mods.withoutMouseButtons() != juce::ModifierKeys (getModifierScheme().resetModifier))
    {
        showEditor();
        return;
    }

    if (! prepareInteraction())
        return;

    const juce::Component::SafePointer<juce::Component> safe (this);
    // An open edit is dropped before the reset, so its text does not commit afterwards.
    cancelEdit();
    coalescer.endGesture();

    // The box always returns to its parameter's default, whatever its feel says.
    if (safe != nullptr && interactionAllowed())
        setParameterAsGesture (param, undoManager, param.convertFrom0to1 (param.getDefaultValue()), safe);
}

void ParameterValueEntry::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheelDetails)
{
    if (! isEnabled() || editing || e.mods.isAnyMouseButtonDown() || ! interactionAllowed())
        return;

    // Wheel movement builds up into whole steps; a movement too small for a step still keeps the
    // coalescer's gesture going.
    const auto steps = wheel.consume (wheelDetails, e.eventTime.toMilliseconds());

    if (steps == 0)
    {
        coalescer.keepAlive();
        return;
    }

    if (prepareInteraction())
        coalescer.stepBy (steps, feel, e.mods.isShiftDown());
}

bool ParameterValueEntry::keyPressed (const juce::KeyPress& key)
{
    if (! isEnabled())
        return false;

    const auto code = key.getKeyCode();

    // Return opens the field; an open field gets Return itself.
    if (code == juce::KeyPress::returnKey)
    {
        showEditor();
        return true;
    }

    if (code == juce::KeyPress::escapeKey && editing)
    {
        cancelEdit();
        return true;
    }

    const auto mods = key.getModifiers().withoutMouseButtons();

    // Only plain or Shift arrows step; Ctrl+Up, for one, is left to other handlers.
    if (mods != juce::ModifierKeys() && mods != juce::ModifierKeys (juce::ModifierKeys::shiftModifier))
        return false;

    int direction = 0;

    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey)
        direction = -1;
    else if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        direction = 1;
    else
        return false;

    // An arrow key counts as taken even when interaction is barred, so it goes to no other
    // handler.
    if (interactionAllowed() && prepareInteraction())
        coalescer.stepBy (direction, feel, mods.isShiftDown());

    return true;
}

void ParameterValueEntry::focusGained (FocusChangeType) { repaint(); }

void ParameterValueEntry::focusLost (FocusChangeType) { endGestureAndRepaint(); }

void ParameterValueEntry::enablementChanged()
{
    if (isEnabled())
    {
        repaint();
        return;
    }

    // Disabling closes an open edit without a commit and ends any gesture.
    const juce::Component::SafePointer<juce::Component> safe (this);
    cancelEdit();

    if (safe != nullptr)
        endGestureAndRepaint();
}

void ParameterValueEntry::resized()
{
    const auto pad = juce::roundToInt (3.0f * scale);
    const auto captionSpace = juce::roundToInt (15.0f * scale);
    // Example at scale 1 and height 40 with a caption: pad 3, caption 15, field top 18 and height
    // 19.
    auto height = std::max (0, getHeight() - 2 * pad);
    auto top = pad;
    auto inset = 0;

    if (showCaption)
    {
        top = pad + captionSpace;
        height = std::max (0, height - captionSpace);
    }
    else if (errorShown)
    {
        // Room for the error mark at the right end of the value line.
        inset = juce::roundToInt (16.0f * scale);
    }

    const auto padX = juce::roundToInt (5.0f * scale);
    editor.setBounds (padX, top, std::max (0, getWidth() - 2 * padX - inset), height);
}

void ParameterValueEntry::paint (juce::Graphics& g)
{
    // Shapes use half-pixel coordinates within one pixel less than the size, so one-pixel lines
    // fall on whole pixels.
    const auto w = (float) std::max (0, getWidth() - 1);
    const auto h = (float) std::max (0, getHeight() - 1);
    const auto focused = hasKeyboardFocus (true);
    const auto enabled = isEnabled();
    const auto error = juce::Colour (errorColour);

    // Without a panel, only a focus or error outline is drawn.
    if (! drawPanel)
    {
        if (focused || errorShown)
        {
            g.setColour (errorShown ? error : accentColour.withAlpha ((juce::uint8) 0xCC));
            g.drawRoundedRectangle (2.0f, 2.0f, std::max (0.0f, w - 3.0f), std::max (0.0f, h - 3.0f), 3.0f, 1.0f);
        }
    }
    else
    {
        g.setColour (backgroundColour);
        g.fillRoundedRectangle (0.5f, 0.5f, w, h, 4.0f);

        // An inner shadow along the top and a faint light along the bottom.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x47));
        g.drawLine (4.5f, 1.5f, w - 3.5f, 1.5f);
        g.setColour (textColour.withAlpha ((juce::uint8) 0x0D));
        g.drawLine (4.5f, h - 0.5f, w - 3.5f, h - 0.5f);

        auto outline = textColour.withAlpha (isMouseOver (false) ? 0.45f : 0.16f);

        if (errorShown)
            outline = error;
        else if (focused)
            outline = accentColour;

        g.setColour (outline);
        g.drawRoundedRectangle (0.5f, 0.5f, w, h, 4.0f, focused || errorShown ? 1.4f : 1.0f);
    }

    const auto padX = juce::roundToInt (9.0f * scale);
    const auto padY = juce::roundToInt (4.0f * scale);
    const auto innerW = std::max (0, getWidth() - 2 * padX);
    const auto innerH = std::max (0, getHeight() - 2 * padY);
    // The caption is 14 pixels high at scale 1, never more than the inner height.
    const auto captionH = showCaption ? std::min (innerH, juce::roundToInt (14.0f * scale)) : 0;
    const auto valueTop = padY + captionH;
    const auto valueH = innerH - captionH;
    // Space kept at the right for the "!" mark while an error is shown.
    const auto markSpace = errorShown ? juce::roundToInt (16.0f * scale) : 0;

    if (showCaption)
    {
        g.setFont (makeUiFont (10.0f * scale, false).withExtraKerningFactor (0.06f));
        g.setColour (textColour.withAlpha (enabled ? 0.65f : 0.3f));
        g.drawText (getName().toUpperCase(),
                    juce::Rectangle<int> (padX, padY, std::max (0, innerW - markSpace), captionH),
                    juce::Justification::centredLeft, false);
    }

    if (errorShown)
    {
        const auto markW = std::min (innerW, juce::roundToInt (14.0f * scale));
        g.setFont (makeUiFont (12.0f * scale, false));
        g.setColour (textColour);
        g.drawText ("!", juce::Rectangle<int> (padX + innerW - markW, padY, markW, showCaption ? captionH : innerH),
                    juce::Justification::centred, false);
    }

    if (! editing)
    {
        // With a caption the mark sits on the caption line, so the value keeps its full width.
        const auto valueInset = showCaption ? 0 : markSpace;
        g.setFont (makeUiFont (14.0f * scale, false));
        g.setColour (textColour.withAlpha (enabled ? 1.0f : 0.4f));
        g.drawText (valueToText (value),
                    juce::Rectangle<int> (padX, valueTop, std::max (0, innerW - valueInset), valueH), justification,
                    false);
    }
}

} // namespace ostryn4::ui
