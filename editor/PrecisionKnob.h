#pragma once

// The editor's knob: a caption, a rotary slider and an exact-value readout bound to one parameter of the
// processor's tree. It keeps the two input paths apart, so that starting on one ends what the other had open.

#include "editor/CoordinatedSlider.h"
#include "ui/KnobFeel.h"
#include "ui/ParameterValueEntry.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qfnui
{
class PrecisionKnob : public juce::Component
{
public:
    using CoordinatedSlider = ::qfnui::CoordinatedSlider;

    /** The value box under the knob. While nobody hovers, focuses or edits it, it paints only its text over a faint
        line; otherwise it is the toolkit's full value box. */
    class Readout : public ostryn4::ui::ParameterValueEntry
    {
    public:
        using ParameterValueEntry::ParameterValueEntry;
        ~Readout() override;

        /** Text of the compact view. */
        std::function<juce::String (float)> readoutText;
        float readoutScale = 1.0f;

        void paint (juce::Graphics& g) override;

        /** True when the compact view is painted. */
        bool showsCompactView() const;

    protected:
        /** Commits (or drops a refused) typed text as soon as the focus leaves the field, before the control that
            took the focus acts on the click. */
        void focusOfChildComponentChanged (FocusChangeType cause) override;

    private:
        bool isPointerOver() const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Readout)
    };

    /** The clock, when given, measures the quiet time of the slider's and the readout's wheel and key bursts. */
    PrecisionKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                   const juce::String& labelText, double defaultValue, ostryn4::ui::KnobFeel feel, bool utility,
                   ostryn4::ui::FeelSlider::MillisecondClock clock = {});

    /** Ends every open interaction, so no host gesture outlives the knob. */
    ~PrecisionKnob() override;

    /** Size factor set by the editor; the caption keeps its size. */
    void setScale (float newScale);
    float getScale() const noexcept { return scale; }

    /** Closes the readout's edit without committing and ends the slider's drag and both coalesced gestures. */
    void endInteraction();

    bool isUtility() const noexcept { return utility; }
    bool isAttached() const noexcept { return attachment != nullptr; }
    juce::Label& getLabel() noexcept { return label; }

    /** Whether a knob gets the fine "precision" drawing: the two harmonics amounts do, every other knob is drawn
        as the glass knob. */
    static bool usesPrecisionStyle (const juce::String& parameterID, bool utility);

    /** Pixels of vertical drag for the slider's whole range: more for a feel with snap points on a wide range, so
        each point can be hit. */
    static int dragPixelsForFullRange (const ostryn4::ui::KnobFeel& feel, juce::Range<float> parameterRange);

    /** Called when the user starts any interaction with the knob, so the editor can end other edits first. */
    std::function<void()> onInteractionStart;

    void visibilityChanged() override;
    void enablementChanged() override;
    void resized() override;

private:
    bool allowSliderInteraction();
    void startReadoutInteraction();

    bool finishing = false;
    /** Stands in for a parameter the tree does not hold, so the readout has something to show. */
    std::unique_ptr<juce::RangedAudioParameter> placeholder;
    juce::Label label;

public:
    CoordinatedSlider slider;
    Readout readout;

private:
    const bool utility;
    float scale = 1.0f;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrecisionKnob)
};

/** A knob in the normal layout, made from a copy of the feel. */
std::unique_ptr<PrecisionKnob> makePrecisionKnob (juce::AudioProcessorValueTreeState& state,
                                                  const juce::String& parameterID, const char* labelText,
                                                  const double& defaultValue, const ostryn4::ui::KnobFeel& feel);
} // namespace qfnui
