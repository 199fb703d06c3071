// The intro's four staggered groups and the accent that follows the band on show, driven frame by frame.

#include "EditorTestSupport.h"

#include "editor/BandColours.h"
#include "ui/glass/GlassAnimation.h"
#include "ui/glass/GlassPalette.h"

using namespace editor_testing;
using ostryn4::glass::IntroAnimation;

namespace
{
/** The components of one intro group that fade (the display only slides), hidden band controls included. */
std::vector<juce::Component*> introGroup (QuillfenAudioProcessorEditor& e, int group)
{
    std::vector<juce::Component*> result;

    // Group 0 is the header (preset box and header buttons), 1 the two meters, 2 the floating bar
    // and every component of all six bands, and any other number (3 in these tests) the global
    // knobs with the harmonics mode selector and harmCompButton.
    switch (group)
    {
        case 0:
            result.push_back (&Access::presetBox (e));
            for (auto* b : Access::headerButtons (e))
                result.push_back (b);
            break;

        case 1:
            result = { &Access::inputMeter (e), &Access::outputMeter (e) };
            break;

        case 2:
            result.push_back (&Access::floatingBar (e));
            for (int b = 0; b < 6; ++b)
                for (auto* c : Access::band (e, b).getComponents())
                    result.push_back (c);
            break;

        default:
            for (auto* k : Access::globalKnobs (e))
                result.push_back (k);
            // The OS selector belongs to no group: its fade is scaled, so it is checked on its
            // own.
            result.push_back (Access::harmInModeSelector (e));
            result.push_back (&Access::harmCompButton (e));
            break;
    }

    return result;
}

// mat12 is the transform's vertical translation, so this reads how many pixels below its place a
// component is drawn.
float offsetOf (const juce::Component& c) { return c.getTransform().mat12; }

// Band numbers here run from 0, and the index must lie inside the table, 0 to 5 in these tests.
juce::Colour bandColour (int band) { return qfnui::bandAccentColours[(size_t) band]; }
} // namespace

TEST (EditorAnimation, IntroGroupsFadeAndSlideInThenRestInPlace)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    auto& e = *editor;
    auto& display = Access::display (e);
    auto* os = Access::harmOsSelector (e);
    // The later checks scale the OS selector's fade by 0.42, and that dimming only holds while the
    // selector is disabled.
    ASSERT_FALSE (os->isEnabled()) << "OS is disabled in Detector Only mode";

    // Built, before any frame: everything invisible and 8 px low.
    EXPECT_EQ (Access::intro (e).state, IntroAnimation::start);

    for (int g = 0; g < 4; ++g)
    {
        for (auto* c : introGroup (e, g))
        {
            EXPECT_FLOAT_EQ (c->getAlpha(), 0.0f) << "group " << g << " " << c->getName();
            EXPECT_FLOAT_EQ (offsetOf (*c), 8.0f) << "group " << g << " " << c->getName();
        }
    }

    EXPECT_FLOAT_EQ (offsetOf (display), 8.0f);
    EXPECT_FLOAT_EQ (display.getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ (os->getAlpha(), 0.0f);

    editor.show();
    // After show, the intro is put back to its start state so that the frames below run it from
    // zero.
    Access::restartIntro (e);

    // The first frame starts the intro without moving it on.
    Access::onFrame (e, 16.0f);
    EXPECT_EQ (Access::intro (e).state, IntroAnimation::running);
    EXPECT_FLOAT_EQ (Access::intro (e).elapsedMs, 0.0f);
    EXPECT_FLOAT_EQ (Access::presetBox (e).getAlpha(), 0.0f);

    struct Step
    {
        float deltaMs;
        float progress[4];
    };
    // Each group's own run lasts 280 ms, so ease (140) is the eased progress 140 ms into a group's
    // run.
    const auto ease = [] (float ms) { return ostryn4::glass::easeOutCubic (ms / 280.0f); };
    // Groups start 40 ms apart. At 140 ms in all, group 0 is 140 ms in, group 1 100, group 2 60
    // and group 3 20. Group 3 starts at 120 ms and ends at 400 ms.
    const Step steps[] {
        { 40.0f, { ease (40.0f), 0.0f, 0.0f, 0.0f } },
        { 100.0f, { ease (140.0f), ease (100.0f), ease (60.0f), ease (20.0f) } },
        { 260.0f, { 1.0f, 1.0f, 1.0f, 1.0f } }, // 400 ms: every group has arrived
    };

    for (const auto& step : steps)
    {
        Access::onFrame (e, step.deltaMs);
        // A failure below names the elapsed time of the step it came from.
        SCOPED_TRACE (Access::intro (e).elapsedMs);

        for (int g = 0; g < 4; ++g)
        {
            const auto p = step.progress[g];

            for (auto* c : introGroup (e, g))
            {
                EXPECT_NEAR (c->getAlpha(), p, 0.005f) << "group " << g << " " << c->getName();
                // The offset falls with the same progress, from 8 px at 0 to none at 1. At p = 0.5
                // it is 4 px.
                EXPECT_NEAR (offsetOf (*c), (1.0f - p) * 8.0f, 0.02f) << "group " << g;
            }
        }

        // The display never fades, but it slides with group 1, the meters.
        EXPECT_NEAR (offsetOf (display), (1.0f - step.progress[1]) * 8.0f, 0.02f);
        // The disabled OS selector fades with group 3, but up to 0.42 rather than 1.
        EXPECT_NEAR (os->getAlpha(), step.progress[3] * 0.42f, 0.005f);
    }

    EXPECT_EQ (Access::intro (e).state, IntroAnimation::running);
    // Every group arrived at 400 ms, yet the state only turns done at 520 ms: a frame that ends at
    // 519 ms still leaves it running.
    Access::onFrame (e, 119.0f);
    EXPECT_EQ (Access::intro (e).state, IntroAnimation::running) << "519 ms";
    Access::onFrame (e, 1.0f);
    EXPECT_EQ (Access::intro (e).state, IntroAnimation::done) << "520 ms";

    for (int g = 0; g < 4; ++g)
    {
        for (auto* c : introGroup (e, g))
        {
            EXPECT_FLOAT_EQ (c->getAlpha(), 1.0f);
            // Once the intro is done the offset is more than zero: the transform is cleared to the
            // identity.
            EXPECT_TRUE (c->getTransform().isIdentity());
        }
    }

    EXPECT_TRUE (display.getTransform().isIdentity());

    // The disabled OS selector ends the intro dimmed; enabled, it is fully shown.
    EXPECT_NEAR (os->getAlpha(), 0.42f, 0.005f); // a component keeps its alpha in 1/255 steps
    // Normalised 1.0 takes the input harmonic mode out of Detector Only, which enables the OS
    // selector. One frame runs before the check.
    processor.apvts.getParameter ("harmInMode")->setValueNotifyingHost (1.0f);
    Access::onFrame (e, 16.0f);
    EXPECT_TRUE (os->isEnabled());
    EXPECT_FLOAT_EQ (os->getAlpha(), 1.0f);
}

TEST (EditorAnimation, AHiddenEditorJumpsToTheNewAccent)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    auto& e = *editor;

    // The editor is never shown here, so the selection takes its new colour at once.
    Access::selectBand (e, 3);
    const auto colour = bandColour (3);
    auto& accent = Access::accent (e);

    EXPECT_EQ (accent.getCurrent(), colour);
    // A zero duration means that no transition was started.
    EXPECT_FLOAT_EQ (accent.durationMs, 0.0f) << "no transition";
    EXPECT_EQ (Access::lookAndFeel (e).getAccent(), colour);
    EXPECT_EQ (Access::band (e, 3).detectSelector->accent, colour);
    EXPECT_EQ (Access::harmInModeSelector (e)->accent, colour);
    EXPECT_FALSE (Access::backgroundCache (e).isFading());
    // The background takes the accent through adjustWarmHue, not as it is.
    EXPECT_EQ (Access::backgroundCache (e).currentTint, qfnui::adjustWarmHue (colour));
}

TEST (EditorAnimation, TheAccentMovesToTheShownBandFrameByFrame)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    editor.show();
    auto& e = *editor;
    auto& accent = Access::accent (e);
    auto& lookAndFeel = Access::lookAndFeel (e);

    // With the editor shown, selecting band index 1 starts a timed move from band 0's colour,
    // together with a background fade.
    Access::selectBand (e, 1);
    ASSERT_GT (accent.durationMs, 0.0f);
    EXPECT_TRUE (Access::backgroundCache (e).isFading());
    // 140 ms into the move, the colour lies between the two band colours. The look-and-feel and
    // band 1's controls all show that in-between value.
    Access::onFrame (e, 140.0f);

    const auto between = accent.getCurrent();
    EXPECT_NE (between, bandColour (0));
    EXPECT_NE (between, bandColour (1));
    EXPECT_EQ (lookAndFeel.getAccent(), between);
    EXPECT_EQ (Access::band (e, 1).modeSelector->accent, between);
    EXPECT_EQ (Access::band (e, 1).thresholdKnob->readout.accentColour, between);

    // Band 3 while band 2's move runs: it starts from the in-between colour; band 2 keeps its last shown colour.
    Access::selectBand (e, 2);
    // A newly shown band's controls take the current in-between colour at once, not band 2's own.
    EXPECT_EQ (Access::band (e, 2).modeSelector->accent, between);
    Access::onFrame (e, 100.0f);
    // The band hidden mid-move keeps the colour it last showed, while the band on show moves on.
    EXPECT_EQ (Access::band (e, 1).modeSelector->accent, between);
    EXPECT_NE (Access::band (e, 2).modeSelector->accent, between);

    // 300 ms after the second selection, the move has ended exactly on band 2's colour.
    Access::onFrame (e, 200.0f);
    EXPECT_EQ (accent.getCurrent(), bandColour (2));
    EXPECT_EQ (lookAndFeel.getAccent(), bandColour (2));
    // The light accent is the accent brightened by 0.35.
    EXPECT_EQ (lookAndFeel.getAccentLight(), bandColour (2).brighter (0.35f));
    EXPECT_EQ (Access::band (e, 2).detectSelector->accent, bandColour (2));
    EXPECT_FALSE (Access::backgroundCache (e).isFading());

    // The band already shown restarts nothing, but its panel is painted again.
    const auto elapsed = accent.elapsedMs;
    Access::selectBand (e, 2);
    EXPECT_FLOAT_EQ (accent.elapsedMs, elapsed);
    EXPECT_FALSE (Access::backgroundCache (e).isFading());
    EXPECT_TRUE (Access::harmonicsImageDirty (e));
}

TEST (EditorAnimation, AccentColoursOfTheControls)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    auto& e = *editor;

    // Each channel 7/27 of the way to white, the fraction cut off.
    Access::applyAccentColour (e, juce::Colour (0xFFFF4A2B));
    // Worked: green 0x4A = 74, and 74 + (255 − 74) × 7 / 27 = 74 + 46 = 120 = 0x78. Blue 0x2B =
    // 43, and 43 + 212 × 7 / 27 = 43 + 54 = 97 = 0x61. Red is already 255.
    EXPECT_EQ (Access::lookAndFeel (e).getAccentLight(), juce::Colour (0xFFFF7861));
    EXPECT_EQ (Access::harmOsSelector (e)->accentLight, juce::Colour (0xFFFF7861));

    // Band 0's knobs and the global knobs are checked together, because both take the same readout
    // colours and the applied accent.
    std::vector<qfnui::PrecisionKnob*> knobs;

    for (auto* k : Access::band (e, 0).getKnobs())
        knobs.push_back (k);

    for (auto* k : Access::globalKnobs (e))
        knobs.push_back (k);

    for (auto* knob : knobs)
    {
        EXPECT_EQ (knob->getLabel().findColour (juce::Label::textColourId), ostryn4::glass::textMuted);
        EXPECT_EQ (knob->readout.backgroundColour, juce::Colour (0xFF15181D));
        EXPECT_EQ (knob->readout.textColour, ostryn4::glass::textPrimary);
        EXPECT_EQ (knob->readout.accentColour, juce::Colour (0xFFFF4A2B));
        EXPECT_EQ (knob->readout.getTextEditor().findColour (juce::TextEditor::backgroundColourId),
                   juce::Colour (0xFF15181D));
    }

    // Hidden bands keep what they had.
    EXPECT_EQ (Access::band (e, 4).detectSelector->accent, bandColour (4));
    // Band 4 is hidden, so its readout keeps an accent other than the one just applied.
    EXPECT_NE (Access::band (e, 4).thresholdKnob->readout.accentColour, juce::Colour (0xFFFF4A2B));
}
