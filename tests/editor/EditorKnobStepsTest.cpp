// Wheel notches and arrow presses on every knob of the editor that edits a continuous parameter, through the dial and
// through the value box, with and without Shift: each one moves the value the parameter holds in its direction, until
// the end of the range.

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace editor_testing;

namespace
{
float heldValue (const juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getValue()); }

void setHeldValue (juce::RangedAudioParameter& p, float plainValue)
{
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
}

/** Steps until the range's end in one direction. Empty when every step moved the held value strictly that way and a
    step at the end left it there; otherwise what went wrong. */
std::string walkToTheEnd (juce::RangedAudioParameter& p, int direction, const std::function<void()>& step)
{
    const auto end = p.convertFrom0to1 (direction > 0 ? 1.0f : 0.0f);
    constexpr int mostSteps = 2000;

    for (int i = 0; i < mostSteps && heldValue (p) != end; ++i)
    {
        const auto before = heldValue (p);
        step();
        const auto after = heldValue (p);

        if ((float) direction * (after - before) <= 0.0f)
            return "stuck: " + juce::String (before).toStdString() + " -> " + juce::String (after).toStdString();
    }

    if (heldValue (p) != end)
        return "no end after " + std::to_string (mostSteps) + " steps, at " +
               juce::String (heldValue (p)).toStdString();

    step();
    return heldValue (p) == end ? std::string() : "left the end for " + juce::String (heldValue (p)).toStdString();
}

struct Input
{
    const char* name;
    bool throughBox, wheel, fine;
};

const Input inputs[] {
    { "dial arrows", false, false, false }, { "dial Shift+arrows", false, false, true },
    { "dial wheel", false, true, false },   { "dial Shift+wheel", false, true, true },
    { "box arrows", true, false, false },   { "box Shift+arrows", true, false, true },
    { "box wheel", true, true, false },     { "box Shift+wheel", true, true, true },
};
} // namespace

TEST (EditorKnobSteps, EveryStepMovesTheHeldValueUntilTheEndOfTheRange)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    editor.show();
    Access::finishIntro (*editor);

    std::vector<qfnui::PrecisionKnob*> knobs;

    for (auto* knob : Access::band (*editor, 0).getKnobs())
        knobs.push_back (knob);

    for (auto* knob : Access::globalKnobs (*editor))
        knobs.push_back (knob);

    for (auto* knob : knobs)
    {
        ASSERT_NE (knob, nullptr);
        ASSERT_TRUE (knob->isShowing()) << knob->getLabel().getText();
        auto& parameter = knob->readout.getParameter();
        const auto defaultValue = parameter.convertFrom0to1 (parameter.getDefaultValue());

        // From the default and from two places on no grid line of any feel.
        for (const auto start : { defaultValue, parameter.convertFrom0to1 (0.37f), parameter.convertFrom0to1 (0.83f) })
        {
            for (const auto& input : inputs)
            {
                juce::Component& target = input.throughBox ? static_cast<juce::Component&> (knob->readout)
                                                           : static_cast<juce::Component&> (knob->slider);
                const auto shift = input.fine ? juce::ModifierKeys::shiftModifier : 0;
                const auto over = editor.centreOf (target);

                const auto step = [&] (int direction)
                {
                    if (input.wheel)
                    {
                        editor.window().holdKeys (juce::ModifierKeys (shift));
                        editor.window().wheel (over, 0.42f * (float) direction);
                        editor.window().holdKeys ({});
                    }
                    else
                    {
                        target.keyPressed (
                            juce::KeyPress (direction > 0 ? juce::KeyPress::upKey : juce::KeyPress::downKey, shift, 0));
                    }
                };

                SCOPED_TRACE (testing::Message()
                              << knob->getLabel().getText() << " from " << juce::String (start) << ", " << input.name);
                ASSERT_TRUE (Access::finishPendingEdits (*editor));
                setHeldValue (parameter, start);

                EXPECT_EQ (walkToTheEnd (parameter, 1, [&] { step (1); }), "") << "upwards";
                EXPECT_EQ (walkToTheEnd (parameter, -1, [&] { step (-1); }), "") << "downwards";
            }
        }

        ASSERT_TRUE (Access::finishPendingEdits (*editor));
        setHeldValue (parameter, defaultValue);
    }
}
