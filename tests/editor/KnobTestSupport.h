#pragma once

// A knob on the real processor's parameter tree, shown in a window on the virtual display, with a record of what
// the host sees of its parameter; and the knob feels the editor gives its knobs.

#include "ui/ControlsTestSupport.h"

#include "editor/PrecisionKnob.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace knob_testing
{
using controls_testing::HostLog;
using controls_testing::ManualClock;
using controls_testing::ShownComponent;
using ostryn4::ui::KnobFeel;
using qfnui::PrecisionKnob;

/** The feel of THRESHOLD, MAKEUP and the other decibel knobs: whole-dB steps and snap points, 0 dB preferred. */
inline KnobFeel decibelFeel (double defaultValue)
{
    KnobFeel feel (defaultValue);
    feel.gridKind = 1;
    feel.step = 1.0;
    feel.fineStep = 0.1;
    feel.snapInterval = 1.0;
    feel.snapTargetTolerance = 0.35;
    return feel;
}

/** The feel of the percentage knobs (IN DRIVE, OUT EXCITER, MIX): no snapping. */
inline KnobFeel percentFeel (double defaultValue)
{
    KnobFeel feel (defaultValue);
    feel.gridKind = 1;
    feel.step = 0.05;
    feel.fineStep = 0.01;
    return feel;
}

/** One knob on the processor's tree, in a window, with the host's view of its parameter. */
class KnobInWindow
{
public:
    KnobInWindow (QuillfenAudioProcessor& processor, const juce::String& parameterID, const juce::String& label,
                  double defaultValue, const KnobFeel& feel, bool utility = false,
                  juce::Rectangle<int> bounds = { 40, 200, 112, 114 })
        : parameter (*processor.apvts.getParameter (parameterID))
        , knob (std::make_unique<PrecisionKnob> (processor.apvts, parameterID, label, defaultValue, feel, utility,
                                                 clock.function()))
        , log (parameter)
    {
        shown = std::make_unique<ShownComponent> (*knob, bounds, 320, 400);
    }

    ~KnobInWindow()
    {
        if (knob != nullptr)
            knob->endInteraction();

        shown.reset();
    }

    float plainValue() const { return parameter.convertFrom0to1 (parameter.getValue()); }

    /** Sets the parameter as a host would, and forgets what the host saw so far. */
    void setPlainValue (float v)
    {
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (v));
        log.clear();
    }

    /** A point in window coordinates, relative to the centre of the knob's slider. */
    juce::Point<float> onSlider (float dx = 0.0f, float dy = 0.0f) const
    {
        return knob->getPosition().toFloat() + knob->slider.getBounds().getCentre().toFloat() +
               juce::Point<float> (dx, dy);
    }

    juce::Point<float> onReadout() const
    {
        return knob->getPosition().toFloat() + knob->readout.getBounds().getCentre().toFloat();
    }

    /** Opens the readout's field and types into it, as a user would, without committing. */
    void typeIntoReadout (const juce::String& text)
    {
        knob->readout.showEditor();
        knob->readout.getTextEditor().setText (text, true);
    }

    juce::RangedAudioParameter& parameter;
    ManualClock clock;
    std::unique_ptr<PrecisionKnob> knob;
    HostLog log;
    std::unique_ptr<ShownComponent> shown;
};
} // namespace knob_testing
