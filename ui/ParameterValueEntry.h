#pragma once

#include "ui/GestureCoalescer.h"
#include "ui/KnobFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace ostryn4::ui
{

/** Sets a parameter to a plain value as one complete host gesture, in a new unnamed undo transaction when an undo
    manager is given. Nothing happens when the value is already set; nothing more is sent once the box is gone,
    except the end of a gesture already begun. */
void setParameterAsGesture (juce::RangedAudioParameter& param, juce::UndoManager* undoManager, float plainValue,
                            const juce::Component::SafePointer<juce::Component>& box);

/** The toolkit's value box: shows one parameter's value as text, opens a text field for typing an exact value and
    refuses texts that do not parse or lie outside the range, with a message. A typed commit or a reset click is one
    host gesture; wheel and arrow bursts are coalesced into one gesture in an "Adjust value" undo transaction.
    The caption shows the component's name. Message thread only. */
class ParameterValueEntry : public juce::Component, public juce::SettableTooltipClient
{
public:
    using ValueToText = std::function<juce::String (float)>;
    using TextToValue = std::function<std::optional<float> (const juce::String&)>;

    /** The clock, when given, measures the quiet time that ends a wheel or arrow burst. */
    ParameterValueEntry (juce::RangedAudioParameter& param, juce::String name, juce::String tooltip,
                         juce::UndoManager* undoManager, GestureCoalescer::MillisecondClock clock = {});

    /** Leaves without committing the open text, and ends an open burst. */
    ~ParameterValueEntry() override;

    /** Closes any edit, then replaces how values are shown and typed texts are read. */
    void setTextConverters (ValueToText newValueToText, TextToValue newTextToValue);

    /** Ends the open burst, then copies the feel whose stepping fields drive the wheel and the arrows. */
    void setFeel (const KnobFeel& newFeel);

    /** Size factor of texts and margins, kept within 0.75 to 2.5. */
    void setScale (float newScale);
    float getScale() const noexcept { return scale; }

    void showEditor();

    /** Applies the typed text. False when it was refused (the field stays open with the message) or the owner
        refused the interaction. */
    bool commitText();
    void cancelEdit();
    void clearError();

    /** While the box is open for typing, gives its field a key that reached another control first. The framework
        can leave the keyboard focus elsewhere although the field asked for it (inside a host's window, or when the
        window system keeps the focus); the field asks again, and gets the key either way. False when not open. */
    bool passKeyToOpenField (const juce::KeyPress& key);

    /** Tells the owner an interaction starts; false when the owner refuses it or the box went away meanwhile. */
    bool prepareInteraction();

    /** Gives the text field the box's colours; call after changing them. */
    void applyEditorColours();
    void endGestureAndRepaint();

    bool isEditing() const noexcept { return editing; }
    bool isErrorShown() const noexcept { return errorShown; }
    float getValue() const noexcept { return value; }
    juce::String getValueText() const { return valueToText (value); }
    juce::TextEditor& getTextEditor() noexcept { return editor; }
    juce::RangedAudioParameter& getParameter() noexcept { return param; }

    /** Asked before every interaction; empty means allowed. */
    std::function<bool()> canInteract;
    /** Called before an interaction starts, so the owner can end other edits first. */
    std::function<void()> onInteractionStart;
    /** Called when the box closes while it holds the keyboard focus, to give the focus to the control the box
        belongs to, so that the keys go on to it. Empty, or when it takes nothing, the nearest enclosing component
        that wants the focus takes it. */
    std::function<void()> onCloseWithFocus;

    bool drawPanel = true;
    juce::Justification justification { juce::Justification::centredLeft };
    bool showCaption = true;
    juce::Colour backgroundColour { 0xFF14161A };
    juce::Colour textColour { 0xFFE0E3E8 };
    juce::Colour accentColour { 0xFFFF684E };

    /** Coalesces wheel and arrow bursts; owners end its gesture before other actions. */
    GestureCoalescer coalescer;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheelDetails) override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;

    /** The colour of a refused text's frame and mark. */
    static constexpr juce::uint32 errorColour = 0xFFFF8677;

protected:
    /** The typing field. The further clicks of the multi-click whose first click opened it (a double-click on the
        box) keep the whole text selected instead of selecting a word, so that typing replaces the value. A click
        that only closed a menu counts toward no multi-click. */
    class EntryField : public juce::TextEditor
    {
    public:
        /** Set as the field opens; the next separate click ends it. */
        bool keepOpeningSelection = false;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;

    private:
        bool continuesOpeningClick (const juce::MouseEvent& e) const;
    };

    bool interactionAllowed() const;
    void hideField (bool wasOpen);
    void handFocusOn();
    void handleEditorTextChange();
    void handleEditorFocusLoss();

    juce::RangedAudioParameter& param;
    juce::UndoManager* const undoManager;
    juce::String textAtEditStart;
    juce::String rejectedText;
    float value = 0.0f;
    float scale = 1.0f;
    bool editing = false;
    bool errorShown = false;
    ValueToText valueToText;
    TextToValue textToValue;
    KnobFeel feel { 0.0 };
    EntryField editor;
    juce::ParameterAttachment attachment;
    WheelStepAccumulator wheel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterValueEntry)
};

} // namespace ostryn4::ui
