#pragma once

// Where everything of the editor goes: one design drawn for 1120 x 800, scaled by a single factor and rounded the
// same way everywhere, so that every size between the editor's limits gives the same arrangement.

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

namespace qfnui
{
/** The design's scale for an editor of this size: the smaller of the two ratios to 1120 x 800, held within
    0.72 to 1.35 (single precision, as the painting uses it). */
float editorScale (int width, int height);

/** A design length at scale s in whole pixels (ties to the even neighbour). */
int scaledLength (float s, int designLength);

/** Every rectangle the editor's resized() places or keeps, in the editor's coordinates. */
struct EditorLayout
{
    float scale = 1.0f;
    float knobScale = 1.0f;

    juce::Rectangle<int> header, optionsButton, linkAllButton, redoButton, undoButton, copyButton, slotBButton,
        slotAButton, presetBox, updateChip;

    juce::Rectangle<int> outputArea, lookaheadKnob, mixKnob, outputKnob, outputStage;

    juce::Rectangle<int> harmonicsArea, harmInKnob, harmInModeSelector, harmOsSelector, harmCompButton, harmOutKnob,
        harmonicsFlow;

    juce::Rectangle<int> spectrum;
    int plotLeft = 0, plotRight = 0, plotBottom = 0;

    juce::Rectangle<int> inputMeter, outputMeter, bandBar, floatingBar;
};

EditorLayout computeEditorLayout (int width, int height);

/** The controls of the band on show inside the floating band bar. */
struct BandBarLayout
{
    float knobScale = 1.0f;
    juce::Rectangle<int> status, onButton, soloButton, muteButton, detectSelector, modeSelector;

    /** THRESHOLD, RATIO, KNEE, ATTACK, RELEASE, MAKEUP, RANGE, DET HPF. */
    std::array<juce::Rectangle<int>, 8> knobs;
};

/** Nothing when the band bar has no area yet. */
std::optional<BandBarLayout> computeBandBarLayout (juce::Rectangle<int> bandBar, int width, int height);
} // namespace qfnui
