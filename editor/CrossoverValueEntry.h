#pragma once

#include "dsp/BandLayout.h"
#include "ui/ParameterValueEntry.h"

#include <optional>

/** How far one crossover may move: at least 5 % away from each neighbour, in whole hertz. lo > hi: no room. */
struct CrossoverLimits
{
    int lo = (int) audibleLowHz;
    int hi = (int) audibleHighHz;

    bool hasRoom() const noexcept { return lo <= hi; }
};

/** A crossover value as the entry box shows it, in whole hertz: "1000 Hz". */
juce::String crossoverEntryText (float valueHz);

/** Reads a typed crossover frequency in Hz, "k" or "kHz". Texts that are no number or lie outside 20 Hz to
    20 kHz are refused, and so is every text when the crossover has no room; a value beyond a neighbour's margin
    is moved to that margin. */
std::optional<float> crossoverEntryParse (const juce::String& text, CrossoverLimits limits);

/** The box in which the user types one crossover's exact frequency. The spectrum display owns five, hidden until
    it opens one; a press or Return opens the text field, and neither the wheel nor the arrows change the value. */
class CrossoverValueEntry : public ostryn4::ui::ParameterValueEntry
{
public:
    CrossoverValueEntry (juce::RangedAudioParameter& parameter, juce::String name, juce::String tooltip,
                         juce::UndoManager* undoManager);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrossoverValueEntry)
};
