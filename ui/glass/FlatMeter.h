#pragma once

// A narrow level meter: a wide peak bar, a narrow RMS bar, a falling peak-hold line with its readout, and a caption.
// The owner writes the latest levels into the targets once per frame and calls tick(), which applies the ballistics
// and repaints only when something visible moved.

#include "ui/glass/GlassPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ostryn4::glass
{
class FlatMeter : public juce::Component
{
public:
    explicit FlatMeter (juce::String name);
    ~FlatMeter() override;

    /** Leans the meter's cool colour a quarter of the way toward the given accent, and shows scale marks and frame. */
    void setAccent (juce::Colour c);

    /** One frame of ballistics and peak hold. */
    void tick();

    /** The hold readout: "-inf" at or below -90 dB, else one decimal place. */
    static juce::String getReadoutText (float holdDb);

    float getShownPeakDb() const noexcept { return shownPeakDb; }
    float getShownRmsDb() const noexcept { return shownRmsDb; }
    float getHoldDb() const noexcept { return holdDb; }
    juce::Colour getAccent() const noexcept { return accent; }

    void paint (juce::Graphics& g) override;

    /** Levels in dB for the next tick. */
    float targetPeakDb = -100.0f;
    float targetRmsDb = -100.0f;

private:
    float levelOf (float db) const noexcept;
    void paintBar (juce::Graphics& g, juce::Rectangle<float> bar, float db, bool isPeak) const;

    juce::String name;
    bool hasAccent = false;
    juce::Colour accent = meterAccent;
    float minDb = -60.0f, maxDb = 6.0f;
    float shownPeakDb = -100.0f, shownRmsDb = -100.0f, holdDb = -100.0f;
    int holdTicks = 0;
    float paintedPeakDb = 1.0e9f, paintedRmsDb = 1.0e9f, paintedHoldDb = 1.0e9f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FlatMeter)
};
} // namespace ostryn4::glass
