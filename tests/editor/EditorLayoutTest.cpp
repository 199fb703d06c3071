// The editor's own child bounds and stored areas: every rectangle at the default size, spot values at the smallest
// and largest sizes and a wide one, and the first layout at the minimum size being replaced by the real one.

#include "EditorTestSupport.h"

#include <map>

using namespace editor_testing;

namespace
{
using Box = juce::Rectangle<int>;

/** Every rectangle the layout decides, by name. */
std::map<juce::String, Box> measure (QuillfenAudioProcessorEditor& e)
{
    // Reads the bounds of the currently selected band's controls, so the result depends on which
    // band is selected. Header buttons are taken by index, slot A at 0 through options at 6.
    // Global knobs run harmonics in, harmonics out, lookahead, mix, output.
    std::map<juce::String, Box> m;
    const auto areas = Access::areas (e);
    const auto buttons = Access::headerButtons (e);
    const auto globals = Access::globalKnobs (e);
    const auto band = Access::selectedBand (e);
    auto& c = Access::band (e, band);

    m["headerArea"] = areas.header;
    m["optionsButton"] = buttons[6]->getBounds();
    m["linkAllButton"] = buttons[5]->getBounds();
    m["redoButton"] = buttons[4]->getBounds();
    m["undoButton"] = buttons[3]->getBounds();
    m["copyButton"] = buttons[2]->getBounds();
    m["slotBButton"] = buttons[1]->getBounds();
    m["slotAButton"] = buttons[0]->getBounds();
    m["presetBox"] = Access::presetBox (e).getBounds();
    m["spectrumDisplay"] = Access::display (e).getBounds();
    m["inputMeter"] = Access::inputMeter (e).getBounds();
    m["outputMeter"] = Access::outputMeter (e).getBounds();
    m["bandBarArea"] = areas.bandBar;
    m["floatingBar"] = Access::floatingBar (e).getBounds();
    m["statusArea"] = areas.status;
    m["onButton"] = c.onButton->getBounds();
    m["soloButton"] = c.soloButton->getBounds();
    m["muteButton"] = c.muteButton->getBounds();
    m["detectSelector"] = c.detectSelector->getBounds();
    m["modeSelector"] = c.modeSelector->getBounds();

    // Keys run from bandKnob0 upward, one per knob the band returns.
    const auto knobs = c.getKnobs();

    for (size_t i = 0; i < knobs.size(); ++i)
        m["bandKnob" + juce::String ((int) i)] = knobs[i]->getBounds();

    m["harmonicsArea"] = areas.harmonics;
    m["harmInKnob"] = globals[0]->getBounds();
    m["harmOutKnob"] = globals[1]->getBounds();
    m["harmInModeSelector"] = Access::harmInModeSelector (e)->getBounds();
    m["harmOsSelector"] = Access::harmOsSelector (e)->getBounds();
    m["harmCompButton"] = Access::harmCompButton (e).getBounds();
    m["harmonicsFlowArea"] = areas.harmonicsFlow;
    m["outputArea"] = areas.output;
    m["lookaheadKnob"] = globals[2]->getBounds();
    m["mixKnob"] = globals[3]->getBounds();
    m["outputKnob"] = globals[4]->getBounds();
    m["outputStageArea"] = areas.outputStage;
    // The update notice is expected to cover the whole editor at every size checked.
    m["updateNotice"] = Access::updateNotice (e)->getBounds();
    return m;
}
} // namespace

TEST (EditorLayout, EveryRectangleAtTheDefaultSize)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    // The editor opens at 1120 × 800, where the scale is 1.0 and these values are the unscaled
    // design.
    ASSERT_EQ (editor->getBounds(), Box (0, 0, 1120, 800));

    std::map<juce::String, Box> expected {
        { "headerArea", { 0, 0, 1120, 46 } },
        { "optionsButton", { 1074, 11, 30, 24 } },
        { "linkAllButton", { 980, 9, 86, 28 } },
        { "redoButton", { 908, 9, 62, 28 } },
        { "undoButton", { 840, 9, 62, 28 } },
        { "copyButton", { 766, 9, 60, 28 } },
        { "slotBButton", { 722, 9, 38, 28 } },
        { "slotAButton", { 680, 9, 38, 28 } },
        { "presetBox", { 501, 9, 165, 28 } },
        { "spectrumDisplay", { 0, 46, 1120, 572 } },
        { "inputMeter", { 8, 54, 36, 384 } },
        { "outputMeter", { 1076, 54, 36, 384 } },
        { "bandBarArea", { 14, 458, 1092, 152 } },
        { "floatingBar", { -12, 432, 1144, 204 } },
        { "statusArea", { 34, 465, 847, 22 } },
        { "onButton", { 908, 466, 50, 20 } },
        { "soloButton", { 964, 466, 58, 20 } },
        { "muteButton", { 1028, 466, 58, 20 } },
        { "detectSelector", { 941, 491, 65, 110 } },
        { "modeSelector", { 1016, 491, 65, 110 } },
        { "harmonicsArea", { 0, 618, 1120, 134 } },
        { "harmInKnob", { 16, 644, 146, 101 } },
        { "harmOutKnob", { 958, 644, 146, 101 } },
        { "harmInModeSelector", { 178, 670, 172, 48 } },
        { "harmOsSelector", { 364, 670, 128, 48 } },
        { "harmCompButton", { 506, 680, 62, 28 } },
        { "harmonicsFlowArea", { 594, 644, 338, 101 } },
        { "outputArea", { 0, 752, 1120, 48 } },
        { "lookaheadKnob", { 16, 757, 240, 38 } },
        { "mixKnob", { 734, 757, 180, 38 } },
        { "outputKnob", { 924, 757, 180, 38 } },
        { "outputStageArea", { 282, 757, 426, 38 } },
        { "updateNotice", { 0, 0, 1120, 800 } },
    };

    // The knobs are 112 wide from x = 37, ending at 37 + 8 × 112 = 933. That leaves the 3-pixel
    // margins the maths test checks on each side of the strip.
    for (int i = 0; i < 8; ++i)
        expected["bandKnob" + juce::String (i)] = { 37 + 112 * i, 489, 112, 114 };

    const auto actual = measure (*editor);
    // Comparing sizes first catches a name present in only one map. Without this, at() would throw
    // on a missing name instead of reporting it.
    ASSERT_EQ (actual.size(), expected.size());

    for (const auto& [name, box] : expected)
        EXPECT_EQ (actual.at (name), box) << name << " is " << actual.at (name).toString();

    // At the default size the global knobs draw at scale 1.0.
    for (auto* knob : Access::globalKnobs (*editor))
        EXPECT_FLOAT_EQ (knob->getScale(), 1.0f);
}

TEST (EditorLayout, SpotValuesAtOtherSizes)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    auto& e = *editor;

    // Smallest: s = 0.825 both ways.
    e.setSize (924, 660);
    auto m = measure (e);
    EXPECT_EQ (m["headerArea"], Box (0, 0, 924, 38));
    EXPECT_EQ (m["bandKnob0"].getWidth(), 93);
    // This is the same 124-pixel column found by the maths test at this size.
    EXPECT_EQ (m["modeSelector"].getRight() - m["detectSelector"].getX() + 2 * 4, 124); // R(5) = 4
    EXPECT_EQ (m["updateNotice"], Box (0, 0, 924, 660));

    for (auto* knob : Access::globalKnobs (e))
        EXPECT_FLOAT_EQ (knob->getScale(), 0.82f);

    // Band knobs get the same 0.82 knob scale as the global ones.
    EXPECT_FLOAT_EQ (Access::band (e, 0).thresholdKnob->getScale(), 0.82f);

    // Largest: the scale is capped at 1.35.
    e.setSize (1680, 1200);
    m = measure (e);
    EXPECT_EQ (m["headerArea"], Box (0, 0, 1680, 62));
    EXPECT_FLOAT_EQ (Access::globalKnobs (e)[0]->getScale(), 1.35f);
    EXPECT_EQ (m["outputArea"].getBottom(), 1200);

    // Wide: scaled by height, so the header keeps its default sizes and the free parts take the width.
    e.setSize (1680, 800);
    m = measure (e);
    // The live editor must agree with computeEditorLayout at this size (the maths test checks the
    // same boxes).
    EXPECT_EQ (m["optionsButton"], Box (1634, 11, 30, 24));
    EXPECT_EQ (m["presetBox"], Box (1061, 9, 165, 28));
    EXPECT_EQ (m["harmonicsFlowArea"], Box (594, 644, 898, 101));
    EXPECT_EQ (m["bandKnob0"], Box (301, 489, 116, 114));
    // The height is the default, so the spectrum keeps its default height and only its width
    // grows.
    EXPECT_EQ (m["spectrumDisplay"], Box (0, 46, 1680, 572));
}

TEST (EditorLayout, TheFirstLayoutAtTheMinimumSizeIsReplaced)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    auto& e = *editor;

    // Setting the limits laid the editor out at 924 x 660 before it got its real size: nothing of that may stay.
    auto& cache = Access::backgroundCache (e);
    // The background cache must hold the real size. A leftover 924 × 660 bounds or image from the
    // first layout would fail here.
    EXPECT_EQ (cache.bounds, Box (0, 0, 1120, 800));
    ASSERT_TRUE (cache.currentImage.isValid());
    EXPECT_EQ (cache.currentImage.getBounds(), Box (0, 0, 1120, 800));
    EXPECT_TRUE (cache.initialised);
    // The harmonics image must still be flagged dirty after the real layout.
    EXPECT_TRUE (Access::harmonicsImageDirty (e));

    // The reference layout, taken with band 0 selected.
    const auto settled = measure (e);

    // A round trip through another size gives the same layout back, and the hidden bands, laid out when shown,
    // match the first.
    e.setSize (924, 660);
    // Selecting band 3 while small lays that band out at 924 × 660. Resizing with it selected must
    // then re-lay it at the default size.
    Access::selectBand (e, 3);
    e.setSize (1120, 800);
    // Band 0 is reselected so that measure reads the same band as the reference.
    Access::selectBand (e, 0);
    EXPECT_EQ (measure (e), settled);

    Access::selectBand (e, 3);
    auto band4 = measure (e);

    // Whichever band is selected, its bar controls must occupy the same rectangles.
    for (const juce::String name : { "onButton", "soloButton", "muteButton", "detectSelector", "modeSelector",
                                     "bandKnob0", "bandKnob7", "statusArea" })
        EXPECT_EQ (band4[name], settled.at (name)) << name;

    // The 0.82 knob scale from the small size must not stay on a band laid out then.
    EXPECT_FLOAT_EQ (Access::band (e, 3).thresholdKnob->getScale(), 1.0f);
}

TEST (EditorLayout, BandBarIgnoresBandsOutsideTheRange)
{
    QuillfenAudioProcessor processor;
    EditorUnderTest editor (processor);
    auto& e = *editor;
    const auto before = measure (e);
    // The threshold knob of the band at index 5, the last valid index since 6 counts as outside
    // the range. measure does not read it unless that band is selected.
    const auto band6Knob = Access::band (e, 5).thresholdKnob->getBounds();

    for (const int band : { -1, 6, 100 })
    {
        // Each out-of-range index must leave both the measured layout and band 5's knob bounds
        // unchanged.
        Access::layoutBandBar (e, band);
        EXPECT_EQ (measure (e), before) << band;
        EXPECT_EQ (Access::band (e, 5).thresholdKnob->getBounds(), band6Knob) << band;
    }
}
