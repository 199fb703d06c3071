#pragma once

// One band's control set in the floating band bar: eight knobs, two selectors and the ON / SOLO / MUTE chips.

#include "editor/PrecisionKnob.h"
#include "ui/glass/SegmentSelector.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

/** The editor builds six of these at once and shows one at a time. Members are destroyed in reverse order, so the
    button attachments go before the buttons they watch. A selector whose parameter is missing stays null. */
struct BandControls
{
    std::unique_ptr<qfnui::PrecisionKnob> thresholdKnob, ratioKnob, kneeKnob, attackKnob, releaseKnob, makeupKnob,
        rangeKnob, detHpfKnob;
    std::unique_ptr<ostryn4::glass::SegmentSelector> detectSelector, modeSelector;
    std::unique_ptr<juce::TextButton> onButton, soloButton, muteButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> onAttachment, soloAttachment, muteAttachment;

    /** THRESHOLD, RATIO, KNEE, ATTACK, RELEASE, MAKEUP, RANGE, DET HPF; null where not built. */
    std::array<qfnui::PrecisionKnob*, 8> getKnobs() const;

    /** The thirteen controls: the eight knobs, DETECT, MODE, ON, SOLO, MUTE; null where not built. */
    std::array<juce::Component*, 13> getComponents() const;
};
