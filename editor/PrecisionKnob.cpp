/*
 * Builds a knob from a rotary slider, a value readout and a caption, all bound to one parameter of
 * the processor's state tree through a slider attachment. Before the user starts on either input,
 * its hook ends what the other had open. The slider's hook cancels the readout's edit and ends its
 * coalesced gesture. The readout's hook ends the slider's wheel gesture and pending mouse-up. Both
 * then call onInteractionStart. The finishing flag keeps these hooks from re-entering while a
 * callback runs, and makes the readout refuse input. Hiding, disabling or destroying the knob ends
 * every open interaction through endInteraction.
 */
#include "editor/PrecisionKnob.h"

#include "plugin/Parameters.h"
#include "ui/ClickFocusKeeper.h"
#include "ui/NumberText.h"
#include "ui/UiText.h"
#include "ui/glass/GlassPalette.h"

#include <algorithm>

namespace qfnui
{
namespace
{
// Returns the tree's parameter for the ID. When the tree has none, it creates a 0..1 float
// parameter in the caller's placeholder, which owns it, so the returned reference lives as long as
// that member. The readout needs a parameter at construction, before the constructor body can
// check the tree.
juce::RangedAudioParameter& parameterOrPlaceholder (juce::AudioProcessorValueTreeState& state,
                                                    const juce::String& parameterID,
                                                    std::unique_ptr<juce::RangedAudioParameter>& placeholder)
{
    if (auto* parameter = state.getParameter (parameterID))
        return *parameter;

    placeholder =
        std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "missing", 1 }, "Missing", 0.0f, 1.0f, 0.0f);
    return *placeholder;
}

juce::Font captionFont() { return ostryn4::ui::makeUiFont (10.0f, false).withExtraKerningFactor (0.045f); }
} // namespace

//==============================================================================
PrecisionKnob::Readout::~Readout() = default;

// Checks every pointer the desktop tracks, so any one of several pointers over the field or one of
// its children is enough.
bool PrecisionKnob::Readout::isPointerOver() const
{
    // A mouse or pen counts while it hovers, a touch only while it presses.
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
    {
        auto* under = source.getComponentUnderMouse();

        if ((under == this || isParentOf (under)) && (! source.isTouch() || source.isDragging()))
            return true;
    }

    return false;
}

// Compact only when the field is idle on every count and a text function is set; without
// readoutText there is nothing to draw, so the full box paints instead.
bool PrecisionKnob::Readout::showsCompactView() const
{
    return ! editing && ! errorShown && ! hasKeyboardFocus (true) && ! isPointerOver() && readoutText != nullptr;
}

void PrecisionKnob::Readout::paint (juce::Graphics& g)
{
    if (! showsCompactView())
    {
        ParameterValueEntry::paint (g);
        return;
    }

    const auto width = getWidth();
    // Clamped at zero so a collapsed field gives empty rectangles rather than negative ones.
    const auto height = (float) std::max (0, getHeight());
    namespace glass = ostryn4::glass;

    g.setColour (isEnabled() ? glass::textPrimary : glass::textPrimary.withAlpha (0.4f));
    g.setFont (ostryn4::ui::makeUiFont (14.0f * readoutScale, false));
    // 3 px inset on each side; the width clamp keeps a field narrower than 6 px from producing a
    // negative rectangle.
    g.drawText (readoutText (value), juce::Rectangle<float> (3.0f, 0.0f, (float) std::max (0, width - 6), height),
                juce::Justification::centred, false);

    g.setColour (glass::textMuted.withAlpha ((juce::uint8) 0x21));
    // Faint underline 1.5 px above the bottom, inset 8 px from each side.
    g.drawLine (8.0f, height - 1.5f, 8.0f + (float) std::max (0, width - 16), height - 1.5f, 0.7f);
}

void PrecisionKnob::Readout::focusOfChildComponentChanged (FocusChangeType)
{
    // The field itself hears of the loss only later, by message, when the click that took the focus has already
    // been handled (and has closed the edit, dropping the typed text). A knob being hidden drops the edit instead.
    // A window being made to remember the field takes its focus only for a moment.
    if (editing && isShowing() && ! hasKeyboardFocus (true) && ! ostryn4::ui::ClickFocusKeeper::isRecording())
        handleEditorFocusLoss();
}

//==============================================================================
PrecisionKnob::PrecisionKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                              const juce::String& labelText, double defaultValue, ostryn4::ui::KnobFeel feel,
                              bool utilityLayout, ostryn4::ui::FeelSlider::MillisecondClock clock)
    : slider (clock)
    , readout (parameterOrPlaceholder (state, parameterID, placeholder), labelText, {}, state.undoManager, clock)
    , utility (utilityLayout)
{
    // The feel arrives by value, so this reset value changes only this knob's slider and readout,
    // not the caller's feel.
    feel.resetValue = defaultValue;
    // May be null; the readout then already shows the placeholder, and the slider is left without
    // an attachment.
    auto* parameter = state.getParameter (parameterID);

    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setVelocityBasedMode (false);
    slider.setVelocityModeParameters (1.0, 1, 0.0, false);
    slider.setNumDecimalPlacesToDisplay (1);
    slider.setName (labelText);
    slider.setTitle (labelText);
    slider.setWantsKeyboardFocus (true);
    slider.setFeel (feel);

    // Taken from the readout's parameter, which is the placeholder when the tree lacks the ID; in
    // that case an empty range is passed instead.
    const auto& range = readout.getParameter().getNormalisableRange();
    slider.setMouseDragSensitivity (dragPixelsForFullRange (
        feel, parameter != nullptr ? juce::Range<float> (range.start, range.end) : juce::Range<float>()));

    // The look-and-feel draws the knob styles from these.
    slider.getProperties().set ("quillfenUtility", utility);
    // Only the two named IDs in the normal layout are marked; the look-and-feel checks this mark
    // before the utility mark.
    slider.getProperties().set ("quillfenPrecision", usesPrecisionStyle (parameterID, utility));

    // Formats through the slider itself, so the compact text matches the slider's own text for
    // that value, with trailing zeros trimmed.
    readout.readoutText = [this] (float v) { return ostryn4::ui::trimTrailingZeros (slider.getTextFromValue (v)); };
    // A knob without its parameter drives nothing, so it takes no input.
    readout.canInteract = [this] { return ! finishing && attachment != nullptr; };
    readout.onInteractionStart = [this] { startReadoutInteraction(); };
    // Typed into and closed, the knob takes the keys, so that the arrows nudge what was just typed.
    readout.onCloseWithFocus = [this]
    {
        // A hidden slider cannot take focus, so the keys stay where they are.
        if (slider.isShowing())
            slider.grabKeyboardFocus();
    };
    // Resized and repainted at once so the readout drops the caption from its layout and drawing
    // now, not at the next layout pass.
    readout.showCaption = false;
    readout.resized();
    readout.repaint();
    readout.setComponentID (parameterID);
    readout.setFeel (feel);

    // Every slider gesture first asks allowSliderInteraction, which can refuse it.
    slider.beforeInteraction = [this] { return allowSliderInteraction(); };

    addAndMakeVisible (slider);
    addAndMakeVisible (readout);
    // The caption lets clicks pass to what lies beneath it.
    label.setInterceptsMouseClicks (false, false);
    label.setFont (captionFont());
    addAndMakeVisible (label);
    label.setText (labelText, juce::dontSendNotification);
    readout.setName (labelText);
    readout.setTitle (labelText);
    readout.getTextEditor().setName (labelText);

    // Last, so that double-clicks and reset clicks return to the parameter's own default.
    if (parameter != nullptr)
        attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, state.undoManager);
}

PrecisionKnob::~PrecisionKnob() { endInteraction(); }

bool PrecisionKnob::usesPrecisionStyle (const juce::String& parameterID, bool utilityLayout)
{
    return ! utilityLayout && (parameterID == ParamIDs::harmIn || parameterID == ParamIDs::harmOut);
}

int PrecisionKnob::dragPixelsForFullRange (const ostryn4::ui::KnobFeel& feel, juce::Range<float> parameterRange)
{
    // With snap points: 8 pixels per unit of range, at least 120. A range of -24..24 gives 384
    // pixels; a range of 0..10 gives max(120, 80) = 120. Without snap points every knob uses 240.
    if (feel.snapInterval > 0.0)
        return std::max (120, juce::roundToInt (8.0 * ((double) parameterRange.getEnd() - parameterRange.getStart())));

    return 240;
}

void PrecisionKnob::setScale (float newScale)
{
    scale = newScale;
    label.setFont (captionFont());
    // The readout never shrinks below its base size, even for a scale under 1, while resized
    // applies the scale to the layout exactly as given.
    readout.readoutScale = std::max (1.0f, newScale);
    readout.setScale (std::max (1.0f, newScale));
    resized();
}

// Refuses while already finishing. Otherwise it holds the guard, drops the readout's uncommitted
// text and its gesture, and lets the editor end other edits. It then allows the gesture only if
// the knob is enabled, not editing and attached.
bool PrecisionKnob::allowSliderInteraction()
{
    if (finishing)
        return false;

    finishing = true;
    // The callback may delete the knob; the safe pointer then turns null, and no member is touched
    // afterwards.
    const juce::Component::SafePointer<PrecisionKnob> safe (this);

    readout.cancelEdit();
    readout.coalescer.endGesture();

    if (safe != nullptr && onInteractionStart)
    {
        // Called through a copy, so reassigning onInteractionStart during the call cannot destroy
        // the function while it runs.
        const auto callback = onInteractionStart;
        callback();
    }

    // Deleted during the callback: refuse, and leave the flag alone because the knob is gone.
    if (safe == nullptr)
        return false;

    finishing = false;
    return isEnabled() && ! readout.isEditing() && attachment != nullptr;
}

void PrecisionKnob::startReadoutInteraction()
{
    if (finishing)
        return;

    finishing = true;
    const juce::Component::SafePointer<PrecisionKnob> safe (this);

    // Closes the slider's wheel gesture and delivers its pending mouse-up before the readout opens
    // its own edit.
    slider.endWheelGesture();

    if (safe != nullptr)
        slider.flushPendingMouseUp();

    if (safe != nullptr && onInteractionStart)
    {
        const auto callback = onInteractionStart;
        callback();
    }

    if (safe != nullptr)
        finishing = false;
}

// Saves and then restores finishing rather than clearing it. A call from inside a hook, such as
// onInteractionStart hiding the knob, therefore leaves that hook's guard in place until the hook
// itself resets it.
void PrecisionKnob::endInteraction()
{
    const auto wasFinishing = finishing;
    finishing = true;
    const juce::Component::SafePointer<PrecisionKnob> safe (this);

    readout.cancelEdit();
    readout.coalescer.endGesture();

    if (safe != nullptr)
        slider.endWheelGesture();

    if (safe != nullptr)
        slider.flushPendingMouseUp();

    if (safe != nullptr)
        finishing = wasFinishing;
}

void PrecisionKnob::visibilityChanged()
{
    // Hiding or disabling the knob ends whatever was open, so no edit or gesture stays open on a
    // knob the user can't reach.
    if (! isVisible())
        endInteraction();
}

void PrecisionKnob::enablementChanged()
{
    if (! isEnabled())
        endInteraction();
}

void PrecisionKnob::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Every design length goes through r: at scale 1.5, r(28) = 42.
    const auto r = [s = scale] (int length) { return juce::roundToInt (s * (float) length); };

    if (utility)
    {
        label.setJustificationType (juce::Justification::centredLeft);
        // One caption gets a wider slot (84 instead of 49, scaled); the slot never exceeds the
        // whole width.
        const auto labelWidth = std::min (w, label.getText() == "LOOKAHEAD" ? r (84) : r (49));
        label.setBounds (0, 0, labelWidth, h);

        // The knob is never below 36 px, even at scales under 1. When the row is narrower, it is
        // centred on the space actually left.
        const auto knobSize = std::max (36, r (36));
        const auto used = std::min (w - labelWidth, knobSize);
        slider.setBounds (labelWidth + (used - knobSize) / 2, (h - knobSize) / 2, knobSize, knobSize);

        // The gap shrinks to what remains, so the readout starts no further right than the row's
        // end.
        const auto gap = std::min (r (5), w - labelWidth - used);
        const auto entryHeight = std::max (24, r (28));
        readout.setBounds (labelWidth + used + gap, (h - entryHeight) / 2, w - labelWidth - used - gap, entryHeight);
        return;
    }

    label.setJustificationType (juce::Justification::centred);
    const auto labelHeight = std::min (h, r (18));
    label.setBounds (0, 0, w, labelHeight);

    // Normal layout, traced at scale 1 in 100 x 120: caption 18 high; readout 28 high and 86 wide
    // (100 minus two 7 px margins), at x 7; slider 120 - 18 - 28 - 5 = 69 high.
    const auto readoutHeight = std::min (r (28), h - labelHeight);
    const auto margin = r (7);
    const auto available = std::max (0, w - 2 * margin);
    const auto readoutWidth = std::min (r (98), available);
    readout.setBounds (margin + (available - readoutWidth) / 2, h - readoutHeight, readoutWidth,
                       std::max (0, readoutHeight));

    auto sliderHeight = h - labelHeight - readoutHeight;
    // A 5 px gap above the readout, never more than the slider has, so its height stays at or
    // above zero.
    sliderHeight -= std::min (sliderHeight, r (5));
    slider.setBounds (0, labelHeight, w, sliderHeight);
}

// Always the normal layout and the default clock.
std::unique_ptr<PrecisionKnob> makePrecisionKnob (juce::AudioProcessorValueTreeState& state,
                                                  const juce::String& parameterID, const char* labelText,
                                                  const double& defaultValue, const ostryn4::ui::KnobFeel& feel)
{
    // Captions may hold non-ASCII characters; a plain char pointer would be read as ASCII.
    return std::make_unique<PrecisionKnob> (state, parameterID, juce::String::fromUTF8 (labelText), defaultValue,
                                            ostryn4::ui::KnobFeel (feel), false);
}
} // namespace qfnui
