/*
 * Pushes animation state onto the editor's child components. applyIntroAnimation takes the intro's
 * state for each of four groups and gives it to the components in that group as an alpha and a
 * downward slide through setComponentFade. The display only slides, and the OS selector keeps its
 * own alpha. applyAccentColour spreads one accent and a lighter shade of it to the look-and-feel,
 * the harmonics selectors, the meters, every listed knob readout and the shown band's selectors,
 * then repaints what they affect.
 */
#include "editor/EditorDrawing.h"
#include "editor/PluginEditor.h"
#include "ui/glass/GlassPalette.h"

#include <cmath>
#include <vector>

namespace glass = ostryn4::glass;

namespace
{
// Gives the identity for an offset of exactly zero and otherwise a vertical translation: an offset
// of 12 moves a component 12 pixels down, and a negative one moves it up.
juce::AffineTransform slideDown (float offsetY)
{
    return std::abs (offsetY) > 0.0f ? juce::AffineTransform::translation (0.0f, offsetY) : juce::AffineTransform();
}
} // namespace

void QuillfenAudioProcessorEditor::setComponentFade (juce::Component& component, float alpha, float offsetY)
{
    component.setAlpha (alpha);
    component.setTransform (slideDown (offsetY));
}

void QuillfenAudioProcessorEditor::applyIntroAnimation()
{
    // Null components are skipped, so knobs and selectors that were never created are passed over
    // without a check at each call.
    const auto fade = [] (juce::Component* component, qfnui::IntroGroupState group)
    {
        if (component != nullptr)
            setComponentFade (*component, group.progress, group.offset);
    };

    // Groups 0 to 3 are the header, the display, the band controls and the lower rows. The intro
    // gives each group its own progress, used here as alpha, and its own offset, used as the
    // slide.
    const auto header = qfnui::getIntroGroup (intro, 0);
    const auto display = qfnui::getIntroGroup (intro, 1);
    const auto bands = qfnui::getIntroGroup (intro, 2);
    const auto rows = qfnui::getIntroGroup (intro, 3);

    fade (&presetBox, header);

    for (auto* button :
         { &slotAButton, &slotBButton, &copyButton, &undoButton, &redoButton, &linkAllButton, &optionsButton })
        fade (button, header);

    // The display dims its own painting with the intro's progress; here it only slides.
    spectrumDisplay.setTransform (slideDown (display.offset));
    fade (&inputMeter, display);
    fade (&outputMeter, display);

    // Every band's components fade, not only the selected band's, so a band shown during the intro
    // is already at the right alpha.
    fade (&floatingBar, bands);

    for (auto& band : bandControls)
        for (auto* component : band.getComponents())
            fade (component, bands);

    fade (harmInKnob.get(), rows);
    fade (harmOutKnob.get(), rows);
    fade (harmInModeSelector.get(), rows);

    // A disabled OS selector stays dimmed through the fade and after it.
    if (harmOsSelector != nullptr)
        setComponentFade (*harmOsSelector, getOsSelectorAlpha(), rows.offset);

    fade (&harmCompButton, rows);
    fade (lookaheadKnob.get(), rows);
    fade (mixKnob.get(), rows);
    fade (outputKnob.get(), rows);

    spectrumDisplay.setIntroProgress (intro.getProgress());
}

void QuillfenAudioProcessorEditor::applyAccentColour (juce::Colour accent)
{
    // Each channel 7/27 of the way to white, the fraction cut off: the band selectors' light colours too.
    const auto light = accent.brighter (0.35f);

    lookAndFeel.setAccent (accent, light);

    // The harmonics selectors always take the new accent, while only the shown band's selectors
    // are recoloured below.
    for (auto* selector : { harmInModeSelector.get(), harmOsSelector.get() })
    {
        if (selector != nullptr)
        {
            selector->accent = accent;
            selector->accentLight = light;
            selector->repaint();
        }
    }

    inputMeter.setAccent (accent);
    outputMeter.setAccent (accent);
    spectrumDisplay.refreshFillColours();

    // Hidden bands keep their colours until they are shown.
    auto& shown = bandControls[(size_t) juce::jlimit (0, numBands - 1, selectedBand)];

    for (auto* selector : { shown.detectSelector.get(), shown.modeSelector.get() })
    {
        if (selector != nullptr)
        {
            selector->accent = accent;
            selector->accentLight = light;
            selector->repaint();
        }
    }

    const auto bandKnobs = shown.getKnobs();
    // Copied into a vector so the five shared knobs can be appended. bandKnobs itself is kept for
    // the repaint loop that covers only the band's knobs.
    std::vector<qfnui::PrecisionKnob*> knobs (bandKnobs.begin(), bandKnobs.end());
    knobs.insert (knobs.end(),
                  { harmInKnob.get(), harmOutKnob.get(), lookaheadKnob.get(), mixKnob.get(), outputKnob.get() });

    for (auto* knob : knobs)
    {
        if (knob == nullptr)
            continue;

        // Each readout gets the same fixed dark background and primary text, so only its accent
        // follows the colour. applyEditorColours runs after all three fields are set.
        knob->getLabel().setColour (juce::Label::textColourId, glass::textMuted);
        auto& readout = knob->readout;
        readout.backgroundColour = juce::Colour (0xFF15181D);
        readout.textColour = glass::textPrimary;
        readout.accentColour = accent;
        readout.applyEditorColours();
        readout.repaint();
    }

    // Only the band's own knobs are repainted here. The five shared knobs are repainted in the
    // loop below, together with harmCompButton.
    for (auto* knob : bandKnobs)
        if (knob != nullptr)
            knob->repaint();

    for (auto* button : { shown.onButton.get(), shown.soloButton.get(), shown.muteButton.get() })
        if (button != nullptr)
            button->repaint();

    for (auto* component :
         std::initializer_list<juce::Component*> { harmInKnob.get(), harmOutKnob.get(), &harmCompButton,
                                                   lookaheadKnob.get(), mixKnob.get(), outputKnob.get() })
        if (component != nullptr)
            component->repaint();

    // The header buttons are given no colour here, only a repaint.
    for (auto* button :
         { &slotAButton, &slotBButton, &copyButton, &undoButton, &redoButton, &linkAllButton, &optionsButton })
        button->repaint();
}
