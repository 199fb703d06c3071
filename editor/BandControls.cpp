/*
 * Gathers a band's controls into fixed-size arrays of pointers still owned by the members, so
 * callers can loop over them.
 */
#include "editor/BandControls.h"

std::array<qfnui::PrecisionKnob*, 8> BandControls::getKnobs() const
{
    return { thresholdKnob.get(), ratioKnob.get(),  kneeKnob.get(),  attackKnob.get(),
             releaseKnob.get(),   makeupKnob.get(), rangeKnob.get(), detHpfKnob.get() };
}

// The first eight entries are the knobs, in getKnobs' order, so index i matches in both lists.
std::array<juce::Component*, 13> BandControls::getComponents() const
{
    return { thresholdKnob.get(), ratioKnob.get(),  kneeKnob.get(),   attackKnob.get(),     releaseKnob.get(),
             makeupKnob.get(),    rangeKnob.get(),  detHpfKnob.get(), detectSelector.get(), modeSelector.get(),
             onButton.get(),      soloButton.get(), muteButton.get() };
}
