// The band status line and what it keeps in step: the line's text, the harmonics note, the OS selector and COMP
// button, the shown band's controls while its compressor is off, and the state-dependent tooltips.

#include "EditorTestSupport.h"
#include "support/FrameworkAssertions.h"

#include <limits>
#include <map>

using namespace editor_testing;

namespace
{
// Converts the plain value through the parameter's own range and sets it as a host would. A failed
// ASSERT here returns only from this helper, so an unknown id fails the test while the caller
// carries on.
void setPlain (QuillfenAudioProcessor& processor, const juce::String& id, float plainValue)
{
    auto* p = processor.apvts.getParameter (id);
    ASSERT_NE (p, nullptr) << id;
    p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
}
} // namespace

// Below 1000 Hz a whole value prints with no decimals and a fractional one with one decimal (99.5,
// 250.3). From 1000 Hz up it prints in kHz with two decimals, so 999 gives "999 Hz" and 1000 gives
// "1.00 kHz".
TEST (EditorStatus, FrequencyLabels)
{
    struct Case
    {
        float hz;
        const char* text;
    };
    const Case cases[] { { 20.0f, "20 Hz" },      { 99.5f, "99.5 Hz" },      { 120.0f, "120 Hz" },
                         { 999.0f, "999 Hz" },    { 1000.0f, "1.00 kHz" },   { 2500.0f, "2.50 kHz" },
                         { 6500.0f, "6.50 kHz" }, { 20000.0f, "20.00 kHz" }, { 250.3f, "250.3 Hz" } };

    for (const auto& c : cases)
        EXPECT_EQ (QuillfenAudioProcessorEditor::formatFrequencyLabel (c.hz), c.text) << c.hz;
}

// Each case selects one band on a fresh processor with some plain values set. It then checks
// together the status line, the harmonics note, and the OS selector's enabled state, dimming and
// tooltip, plus the COMP button.
TEST (EditorStatus, LineNoteAndHarmonicsControlsFollowTheirInputs)
{
    struct Case
    {
        int band;
        std::map<juce::String, float> values; // on top of the defaults
        const char* line;
        const char* note;
        bool osEnabled, compEnabled;
        const char* osTooltipStart;
    };

    // With harmInMode at its default, this note shows whatever lowLatency is. The two audible
    // notes differ only by lowLatency.
    const char* detectorNote = "DETECTOR DRIVE  /  OS + INPUT COMP STORED";
    const char* audibleNote = "AUDIBLE PRE-SAT  /  OUT EXCITER AUTO-MATCHED";
    const char* lowLatencyNote = "AUDIBLE PRE-SAT  /  OS OFF: LOW LATENCY";

    // Band k spans xover(k-1) to xover(k), with 20 Hz below band 1 and 20 kHz above band 6; band 3
    // reads xover2 and xover3. For band 2, another band's solo gives SOLO EXCLUDED, and its own
    // mute then shows MUTED instead. If band 2 is soloed as well, it is not excluded and its mode
    // shows.
    const Case cases[] {
        { 0, {}, "BAND 1   20 Hz - 120 Hz   DOWNWARD", detectorNote, false, false, "OS is stored" },
        { 5,
          { { "xover5", 6500.0f }, { "band6_mode", 1.0f } },
          "BAND 6   6.50 kHz - 20.00 kHz   UPWARD LIFT",
          detectorNote,
          false,
          false,
          "OS is stored" },
        { 2,
          { { "xover2", 250.0f }, { "xover3", 2500.0f } },
          "BAND 3   250 Hz - 2.50 kHz   DOWNWARD",
          detectorNote,
          false,
          false,
          "OS is stored" },
        { 1,
          { { "band2_on", 0.0f } },
          "BAND 2   120 Hz - 350 Hz   COMP OFF",
          detectorNote,
          false,
          false,
          "OS is stored" },
        { 1,
          { { "band2_on", 0.0f }, { "band2_mute", 1.0f } },
          "BAND 2   120 Hz - 350 Hz   MUTED / COMP OFF",
          detectorNote,
          false,
          false,
          "OS is stored" },
        { 1,
          { { "band4_solo", 1.0f } },
          "BAND 2   120 Hz - 350 Hz   SOLO EXCLUDED",
          detectorNote,
          false,
          false,
          "OS is stored" },
        { 1,
          { { "band4_solo", 1.0f }, { "band2_mute", 1.0f } },
          "BAND 2   120 Hz - 350 Hz   MUTED",
          detectorNote,
          false,
          false,
          "OS is stored" },
        { 1,
          { { "band4_solo", 1.0f }, { "band2_on", 0.0f } },
          "BAND 2   120 Hz - 350 Hz   SOLO EXCLUDED / COMP OFF",
          detectorNote,
          false,
          false,
          "OS is stored" },
        { 1,
          { { "band4_solo", 1.0f }, { "band2_solo", 1.0f }, { "band2_mode", 1.0f } },
          "BAND 2   120 Hz - 350 Hz   UPWARD LIFT",
          detectorNote,
          false,
          false,
          "OS is stored" },
        { 0,
          { { "harmInMode", 1.0f } },
          "BAND 1   20 Hz - 120 Hz   DOWNWARD",
          audibleNote,
          true,
          true,
          "OS oversamples" },
        { 0,
          { { "harmInMode", 1.0f }, { "lowLatency", 1.0f } },
          "BAND 1   20 Hz - 120 Hz   DOWNWARD",
          lowLatencyNote,
          false,
          true,
          "OS is suppressed" },
        { 0,
          { { "lowLatency", 1.0f } },
          "BAND 1   20 Hz - 120 Hz   DOWNWARD",
          detectorNote,
          false,
          false,
          "OS is stored" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        QuillfenAudioProcessor processor;

        for (const auto& [id, value] : c.values)
            setPlain (processor, id, value);

        EditorUnderTest editor (processor);
        auto& e = *editor;
        // The editor is never shown here. selectBand decides which band the status line and
        // controls describe.
        Access::finishIntro (e);
        Access::selectBand (e, c.band);

        EXPECT_EQ (Access::statusText (e), c.line);
        EXPECT_EQ (Access::harmonicsNote (e), c.note);

        auto* os = Access::harmOsSelector (e);
        EXPECT_EQ (os->isEnabled(), c.osEnabled);
        // A disabled OS selector is dimmed to 0.42, checked within 0.005.
        EXPECT_NEAR (os->getAlpha(), c.osEnabled ? 1.0f : 0.42f, 0.005f);
        EXPECT_TRUE (os->getTooltip().startsWith (c.osTooltipStart)) << os->getTooltip();

        auto& comp = Access::harmCompButton (e);
        EXPECT_EQ (comp.isEnabled(), c.compEnabled);
        // Unlike OS, COMP keeps full opacity even while disabled.
        EXPECT_FLOAT_EQ (comp.getAlpha(), 1.0f);
        EXPECT_TRUE (comp.getTooltip().startsWith (c.compEnabled ? "COMP trims" : "COMP is stored"));
    }
}

// A rebuild rewrites the OS tooltip, so a "marker" tooltip that survives updateBandStatus proves
// no rebuild took place.
TEST (EditorStatus, RebuiltOnlyWhenAnInputChanges)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    auto& e = *editor;
    auto* os = Access::harmOsSelector (e);

    // A marker the rebuild would overwrite.
    os->setTooltip ("marker");
    // Nothing has changed since the editor was built, so this update must leave the marker.
    EXPECT_TRUE (Access::updateBandStatus (e));
    EXPECT_EQ (os->getTooltip(), "marker");

    struct Case
    {
        const char* id;
        float value;
        const char* line;
    };
    // The cases run in turn on one processor, so earlier values persist: xover1 stays at 150 Hz,
    // and band3_solo keeps band 1 excluded. lowLatency leaves the line text as it was, yet it
    // still counts as an input and rebuilds.
    const Case cases[] {
        { "xover1", 150.0f, "BAND 1   20 Hz - 150 Hz   DOWNWARD" },
        { "band1_mode", 1.0f, "BAND 1   20 Hz - 150 Hz   UPWARD LIFT" },
        { "band3_solo", 1.0f, "BAND 1   20 Hz - 150 Hz   SOLO EXCLUDED" },
        { "lowLatency", 1.0f, "BAND 1   20 Hz - 150 Hz   SOLO EXCLUDED" },
    };

    for (const auto& c : cases)
    {
        os->setTooltip ("marker");
        setPlain (processor, c.id, c.value);
        EXPECT_TRUE (Access::updateBandStatus (e));
        EXPECT_NE (os->getTooltip(), "marker") << c.id;
        EXPECT_EQ (Access::statusText (e), c.line);
    }

    // Another band's crossover above the shown band's is no input.
    os->setTooltip ("marker");
    // Band 1's edges are the fixed 20 Hz and xover1 only, so moving xover3 must not rebuild.
    setPlain (processor, "xover3", 1500.0f);
    EXPECT_TRUE (Access::updateBandStatus (e));
    EXPECT_EQ (os->getTooltip(), "marker");
}

TEST (EditorStatus, CrossoverThatIsNotANumberReadsAsItsDefault)
{
    // A host may send NaN for a crossover: the line shows the crossover's default, and with nothing else changing,
    // the next frames leave the line alone.
    // The host's NaN goes through the framework's parameter range (and its assertion) before our code sees it.
    const testing_support::ExpectedFrameworkAssertion notANumber ("juce_NormalisableRange.h:253", "NaN from the host");
    struct Case
    {
        int band;
        const char* id;
        const char* line;
    };
    // The second case shows that band 2's low edge comes from xover1. The third shows xover5's
    // default reading as 10.00 kHz at the top of band 5.
    const Case cases[] { { 0, "xover1", "BAND 1   20 Hz - 120 Hz   DOWNWARD" },
                         { 1, "xover1", "BAND 2   120 Hz - 350 Hz   DOWNWARD" },
                         { 4, "xover5", "BAND 5   3.50 kHz - 10.00 kHz   DOWNWARD" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        QuillfenAudioProcessor processor;
        // Setting 1234 Hz first makes the NaN replace a non-default value. A line showing the
        // default therefore proves the NaN reads as the default and not as the last good value.
        setPlain (processor, c.id, 1234.0f);
        processor.apvts.getParameter (c.id)->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

        EditorUnderTest editor (processor);
        auto& e = *editor;
        Access::selectBand (e, c.band);
        EXPECT_EQ (Access::statusText (e), c.line);

        auto* os = Access::harmOsSelector (e);
        os->setTooltip ("marker");
        // A NaN compares unequal to itself, so this check catches a status that keeps the raw
        // value and sees a change on every update.
        EXPECT_TRUE (Access::updateBandStatus (e));
        EXPECT_EQ (os->getTooltip(), "marker") << "rebuilt although nothing changed";
    }
}

TEST (EditorStatus, ABandSwitchedOffLocksItsControlsButNotItsChips)
{
    QuillfenAudioProcessor processor;
    auto& threshold = *processor.apvts.getParameter ("band1_thresh");
    // The log is attached before the drag, so it records every gesture begin and end on band 1's
    // THRESHOLD.
    HostLog log (threshold);
    EditorUnderTest editor (processor);
    editor.show();
    auto& e = *editor;
    auto& band = Access::band (e, 0);

    // A drag on THRESHOLD is open when the band goes off (B straight to the editor, the knob holding the focus).
    auto& slider = band.thresholdKnob->slider;
    const auto start = editor.centreOf (slider);
    editor.window().press (start);
    editor.window().drag (start.translated (0.0f, -20.0f));
    // The press and 20-pixel drag must have opened exactly one gesture.
    ASSERT_EQ (log.count (HostLog::begin), 1);

    // B switches band1_on, and the frame that follows applies the new state to the controls.
    ASSERT_TRUE (editor->keyPressed (juce::KeyPress ('b', 0, 'b')));
    Access::onFrame (e, 16.0f);

    // Switching the band off must close the open drag gesture before the mouse is released.
    EXPECT_TRUE (log.gesturesBalanced());
    editor.window().release (start.translated (0.0f, -40.0f));
    // Moving further and releasing on the now disabled knob must not start a second gesture.
    EXPECT_EQ (log.count (HostLog::begin), 1);

    EXPECT_EQ (Access::statusText (e), "BAND 1   20 Hz - 120 Hz   COMP OFF");

    for (auto* knob : band.getKnobs())
        EXPECT_FALSE (knob->isEnabled()) << knob->getName();

    EXPECT_FALSE (band.detectSelector->isEnabled());
    EXPECT_FALSE (band.modeSelector->isEnabled());

    // ON, SOLO and MUTE stay usable, so an off band can still be switched back on, soloed or
    // muted.
    for (auto* chip : { band.onButton.get(), band.soloButton.get(), band.muteButton.get() })
        EXPECT_TRUE (chip->isEnabled()) << chip->getButtonText();

    // On again: everything works again.
    editor.window().click (editor.centreOf (*band.onButton));
    // A frame runs after the click so the controls pick up the band being on again.
    Access::onFrame (e, 16.0f);

    for (auto* knob : band.getKnobs())
        EXPECT_TRUE (knob->isEnabled());

    EXPECT_TRUE (band.modeSelector->isEnabled());
}

TEST (EditorStatus, RangeAndOnTooltipsFollowTheShownBand)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    auto& e = *editor;

    const juce::String downward ("RANGE caps downward gain reduction. MAX preserves the original 60 dB limit.");
    const juce::String upward ("RANGE caps upward lift. The existing engine ceiling is 30 dB, even when the stored "
                               "range is larger or MAX.");

    auto& band3 = Access::band (e, 2);
    const auto builtTip = band3.rangeKnob->slider.getTooltip();
    // Band 3 has not been selected yet, so its RANGE tooltip is still the one it was built with.
    // fromUTF8 is needed because the dash is not ASCII.
    EXPECT_TRUE (builtTip.startsWith (juce::String::fromUTF8 ("RANGE —"))) << "not shown yet, so not replaced";

    // Upward mode is set before band 3 is shown, so selecting the band already brings the upward
    // text.
    setPlain (processor, "band3_mode", 1.0f);
    Access::selectBand (e, 2);
    EXPECT_EQ (band3.rangeKnob->slider.getTooltip(), upward);
    EXPECT_EQ (band3.rangeKnob->readout.getTooltip(), upward) << "the entry hint goes as well";
    // The ON tooltip is checked only for its opening words.
    EXPECT_TRUE (band3.onButton->getTooltip().startsWith ("ON engages this band's compressor."));

    setPlain (processor, "band3_mode", 0.0f);
    // The mode change reaches the shown band's tooltips through the next status update, without
    // selecting the band again.
    EXPECT_TRUE (Access::updateBandStatus (e));
    EXPECT_EQ (band3.rangeKnob->slider.getTooltip(), downward);
    EXPECT_EQ (band3.rangeKnob->readout.getTooltip(), downward);
}

TEST (EditorStatus, DescriptionNamesTheFirstStateThatApplies)
{
    using Editor = QuillfenAudioProcessorEditor;
    // BandExclusion values are named once so the case table stays readable.
    constexpr auto none = BandExclusion::none, muted = BandExclusion::muted, excluded = BandExclusion::soloExcluded;

    // Every combination of the band's own state: the line names one, adding COMP OFF when a band left out is off.
    struct Case
    {
        bool on;
        BandExclusion exclusion;
        bool upward;
        const char* state;
    };
    // The ranking is exclusion first, then COMP OFF, then mode, so MUTED or SOLO EXCLUDED hides
    // the mode. When an excluded band is also off, " / COMP OFF" is appended.
    const Case cases[] {
        { true, none, false, "DOWNWARD" },
        { true, none, true, "UPWARD LIFT" },
        { false, none, false, "COMP OFF" },
        { false, none, true, "COMP OFF" },
        { true, muted, false, "MUTED" },
        { true, muted, true, "MUTED" },
        { false, muted, true, "MUTED / COMP OFF" },
        { true, excluded, false, "SOLO EXCLUDED" },
        { true, excluded, true, "SOLO EXCLUDED" },
        { false, excluded, true, "SOLO EXCLUDED / COMP OFF" },
    };

    for (const auto& c : cases)
    {
        Editor::BandStatusInputs in;
        // The band index is zero-based, so 3 prints as "BAND 4".
        in.band = 3;
        in.on = c.on;
        in.exclusion = c.exclusion;
        in.upward = c.upward;
        // These edges format as "1.00 kHz" and "3.50 kHz", per the rules in FrequencyLabels.
        in.lowHz = 1000.0f;
        in.highHz = 3500.0f;

        const auto status = Editor::describeBandStatus (in);
        SCOPED_TRACE (c.state);
        EXPECT_EQ (status.line, juce::String ("BAND 4   1.00 kHz - 3.50 kHz   ") + c.state);
        EXPECT_EQ (status.bandControlsEnabled, c.on) << "a band's controls work only while its compressor is on";
        // The RANGE tooltip follows only the mode, even for a band that is off, muted or
        // solo-excluded.
        EXPECT_TRUE (status.rangeTooltip.startsWith (c.upward ? "RANGE caps upward" : "RANGE caps downward"));
    }
}
