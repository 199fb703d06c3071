// Pictures of the editor's knobs, written to <build>/gallery/ at twice the logical size for people to look at: the
// precision, glass and utility drawings at several sizes and values, enabled and disabled; hover and focus rings;
// whole knobs with caption and readout in both layouts at the editor's scales; band colours before and after the
// warm hue correction.

#include "support/TestHelpers.h"
#include "ui/ControlsTestSupport.h"

#include "editor/PrecisionKnob.h"
#include "editor/QfLookAndFeel.h"
#include "plugin/PluginProcessor.h"
#include "ui/NumberText.h"
#include "ui/glass/GlassPalette.h"

#include <gtest/gtest.h>

#include "GallerySheet.h"

#include "editor/BandColours.h"

namespace glass = ostryn4::glass;
using ostryn4::ui::KnobFeel;
using qfnui::PrecisionKnob;

namespace
{
// juce rotary angles are measured clockwise from twelve o'clock. 1.2 pi to 2.8 pi is a 288 degree
// sweep, leaving a 72 degree gap centred at the bottom.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;

const auto& bandColours = qfnui::bandAccentColours;

juce::Colour lightOf (juce::Colour accent)
{
    // The editor's light accent: each channel 7/27 of the way to white.
    const auto lift = [] (juce::uint8 c) { return (juce::uint8) (255 - (255 - c) * 20 / 27); };
    // For example, a channel of 0 becomes 255 - 255 * 20 / 27 = 255 - 188 = 67, and 255 stays 255.
    // Integer division drops the fraction, which rounds the result toward white. The result is
    // opaque whatever the accent's alpha.
    return juce::Colour (lift (accent.getRed()), lift (accent.getGreen()), lift (accent.getBlue()));
}

void useAccent (qfnui::QfLookAndFeel& lookAndFeel, juce::Colour accent)
{
    lookAndFeel.setAccent (accent, lightOf (accent));
}

/** Gives a knob the colours the editor gives it, and dial texts like the editor's. */
void dressLikeTheEditor (PrecisionKnob& knob, juce::Colour accent, const juce::String& suffix, bool percent = false)
{
    knob.getLabel().setColour (juce::Label::textColourId, glass::textMuted);
    knob.readout.backgroundColour = juce::Colour (0xFF15181D);
    knob.readout.textColour = glass::textPrimary;
    knob.readout.accentColour = accent;
    // The three readout colours are set before applyEditorColours is called.
    knob.readout.applyEditorColours();

    if (percent)
        knob.slider.textFromValueFunction = [] (double v) { return juce::String (v * 100.0, 1) + " %"; };
    else
        knob.slider.setTextValueSuffix (suffix);

    // Refreshes the slider's text at once so it uses the new converter or suffix.
    knob.slider.updateText();

    auto& slider = knob.slider;
    // The readout formats through the slider's own text, trimmed of trailing zeros. Capturing
    // slider by reference is valid for as long as the knob lives. Entered text is parsed with an
    // empty second argument.
    knob.readout.setTextConverters (
        [&slider] (float v) { return ostryn4::ui::trimTrailingZeros (slider.getTextFromValue (v)); },
        [] (const juce::String& text) { return ostryn4::ui::parseEnteredNumber (text, {}); });
}

KnobFeel decibelFeel (double defaultValue)
{
    KnobFeel feel (defaultValue);
    feel.gridKind = 1;
    // A whole step of 1 dB, a fine step of 0.1, and a snap to whole dB when within 0.35 of a
    // target.
    feel.step = 1.0;
    feel.fineStep = 0.1;
    feel.snapInterval = 1.0;
    feel.snapTargetTolerance = 0.35;
    return feel;
}

void setPlain (QuillfenAudioProcessor& processor, const juce::String& id, float value)
{
    auto* p = processor.apvts.getParameter (id);
    // The plain value is mapped through the parameter's own range into 0 to 1 before it is set, so
    // callers pass real units such as dB or ms.
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}
} // namespace

TEST (KnobsGallery, DrawingsAtSizesValuesAndStates)
{
    qfnui::QfLookAndFeel lookAndFeel;
    useAccent (lookAndFeel, bandColours[2]);

    struct Row
    {
        const char* name;
        const char* style;
        bool enabled;
    };

    // A style name is set as a slider property to pick the drawing. A null style sets no property,
    // which gives the glass drawing.
    const Row rows[] = {
        { "precision", "quillfenPrecision", true }, { "precision, disabled", "quillfenPrecision", false },
        { "glass (band knobs)", nullptr, true },    { "glass, disabled", nullptr, false },
        { "utility", "quillfenUtility", true },     { "utility, disabled", "quillfenUtility", false },
    };

    // Slider areas the editor gives its knobs (harmonics 50, band 63 at scale 1, band 52 at 0.82, utility 36 and
    // 49), and two larger ones.
    const struct
    {
        int size;
        float value;
    } columns[] = { { 36, 0.0f }, { 50, 0.25f }, { 52, 0.5f }, { 63, 0.62f }, { 80, 0.75f }, { 100, 1.0f } };

    constexpr int labelWidth = 130, cell = 118, rowHeight = 124;
    // The sheet is 130 + 118 * 6 + 10 = 848 wide and 30 + 124 * 6 = 774 high.
    GallerySheet picture (labelWidth + cell * (int) std::size (columns) + 10, 30 + rowHeight * (int) std::size (rows));
    picture.caption ("knob drawings: size in px and value per column; band 3 accent", 10, 6, 600);

    for (size_t c = 0; c < std::size (columns); ++c)
        picture.caption (juce::String (columns[c].size) + " px, " + juce::String (columns[c].value, 2),
                         (float) (labelWidth + (int) c * cell), 22, (float) cell);

    for (size_t r = 0; r < std::size (rows); ++r)
    {
        // Row tops start at 40 and the row name sits 40 pixels lower, at about the middle of the
        // 100 pixel drawing area.
        const auto top = 40 + (int) r * rowHeight;
        picture.caption (rows[r].name, 10, (float) top + 40, (float) labelWidth);

        for (size_t c = 0; c < std::size (columns); ++c)
        {
            juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);

            if (rows[r].style != nullptr)
                slider.getProperties().set (rows[r].style, true);

            // The slider has no parent, so this flag alone decides the disabled look.
            slider.setEnabled (rows[r].enabled);
            const auto size = columns[c].size;
            // Each knob is centred in its cell minus a 10 pixel gap and in a 100 high band. For 36
            // px in the first column: x = 130 + (118 - 10 - 36) / 2 = 166, and y = top + 32.
            const auto x = labelWidth + (int) c * cell + (cell - 10 - size) / 2;
            const auto y = top + (100 - size) / 2;

            auto& g = picture.graphics();
            const juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (x, y);
            // drawRotarySlider is called directly with the column's proportion. The slider's own
            // value and range play no part in where the pointer goes.
            lookAndFeel.drawRotarySlider (g, 0, 0, size, size, columns[c].value, startAngle, endAngle, slider);
        }
    }

    picture.write ("knobs-drawings");
}

TEST (KnobsGallery, HoverAndFocusRings)
{
    qfnui::QfLookAndFeel lookAndFeel;
    useAccent (lookAndFeel, bandColours[4]);

    struct Case
    {
        const char* name;
        const char* style;
        int width, height;
        bool enabled, hovered, focused;
    };

    // There are six cases, three per row in two rows. The widths and heights are those the editor
    // gives each knob kind at scale 1.
    const Case cases[] = {
        { "glass, hovered", nullptr, 112, 63, true, true, false },
        { "glass, focused", nullptr, 112, 63, true, false, true },
        { "glass disabled, hovered", nullptr, 112, 63, false, true, false },
        { "precision, hovered", "quillfenPrecision", 146, 50, true, true, false },
        { "precision, focused", "quillfenPrecision", 146, 50, true, false, true },
        { "utility, hovered", "quillfenUtility", 36, 36, true, true, false },
    };

    GallerySheet picture (20 + 160 * 3, 30 + 120 * 2);
    picture.caption ("pointer over or keyboard focus; band 5 accent", 10, 6, 400);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&lookAndFeel);
        // On a juce::Slider's default range of 0 to 10, a value of 6 sits at 60 percent.
        slider.setValue (6.0);
        // grabKeyboardFocus below only works on a component that wants keyboard focus.
        slider.setWantsKeyboardFocus (true);

        if (c.style != nullptr)
            slider.getProperties().set (c.style, true);

        slider.setEnabled (c.enabled);
        controls_testing::ShownComponent shown (slider, { 20, 20, c.width, c.height });
        auto& window = shown.getWindow();
        // A hovered case points at the slider's centre in window coordinates: for 112 by 63 at
        // (20, 20), that is (76, 51.5). Other cases point at (300, 220), away from the slider.
        const auto pointer = c.hovered
                                 ? juce::Point<float> (20.0f + (float) c.width / 2.0f, 20.0f + (float) c.height / 2.0f)
                                 : juce::Point<float> (300.0f, 220.0f);
        // The real pointer is moved and the loop runs 40 ms before the same point is passed to
        // shown.mouse, so the slider's hover state matches the case.
        juce::Desktop::setMousePosition (window.localPointToGlobal (pointer).roundToInt());
        testing_support::runMessageLoopFor (40);
        shown.mouse (pointer, {});

        if (c.focused)
            slider.grabKeyboardFocus();

        // The grid has three columns: i = 4 gives x = 170, y = 150. The slider is centred in a 150
        // by 90 area inside its cell.
        const auto x = 10 + 160 * (int) (i % 3);
        const auto y = 30 + 120 * (int) (i / 3);
        picture.paintComponent (slider, x + (150 - c.width) / 2, y + (90 - c.height) / 2);
        picture.caption (c.name, (float) x, (float) y + 96, 150);
        slider.setLookAndFeel (nullptr);
    }

    picture.write ("knobs-hover-focus");
}

TEST (KnobsGallery, WholeKnobsAtTheEditorsScales)
{
    // The knobs attach to this processor's parameters, so the values below are set before any knob
    // is built.
    QuillfenAudioProcessor processor;
    qfnui::QfLookAndFeel lookAndFeel;
    const auto accent = bandColours[0];
    useAccent (lookAndFeel, accent);

    setPlain (processor, "band1_thresh", -23.4f);
    setPlain (processor, "band1_ratio", 4.0f);
    setPlain (processor, "band1_makeup", 2.5f);
    // With the percent converter, harmIn's 0.455 reads as 45.5 %.
    setPlain (processor, "harmIn", 0.455f);
    setPlain (processor, "harmOut", 0.2f);
    setPlain (processor, "lookaheadMs", 2.5f);
    setPlain (processor, "mix", 1.0f);
    setPlain (processor, "outputTrim", -1.5f);

    // Widths and heights the editor's layout gives each knob at scale 0.82, 1 and 1.35.
    const struct
    {
        float scale;
        int band, bandHeight, harmonics, harmonicsHeight, lookahead, mixOut, rowHeight;
    } scales[] = { { 0.82f, 93, 93, 120, 83, 198, 148, 32 },
                   { 1.0f, 112, 114, 146, 101, 240, 180, 38 },
                   { 1.35f, 157, 154, 197, 137, 324, 243, 51 } };

    // At scale 1 a block is max(114, 101) + 38 + 80 = 232 high. The three blocks are 205, 232 and
    // 285, so the picture is 40 + 722 = 762 high.
    const auto blockHeight = [] (const auto& s)
    { return std::max (s.bandHeight, s.harmonicsHeight) + s.rowHeight + 80; };
    int pictureHeight = 40;

    for (const auto& s : scales)
        pictureHeight += blockHeight (s);

    GallerySheet picture (1000, pictureHeight);
    picture.caption ("whole knobs at editor scales 0.82, 1 and 1.35: band knobs on the floating bar (the last one "
                     "disabled), the harmonics amounts, the output row; band 1 accent",
                     10, 6, 980);

    int top = 30;

    for (const auto& s : scales)
    {
        picture.caption ("scale " + juce::String (s.scale, 2), 10, (float) top, 100);
        auto& g = picture.graphics();
        g.setColour (glass::panel);
        // The panel spans the three band knobs with a 10 pixel margin at each side, for example 3
        // * 112 + 20 = 356 wide at scale 1. Its top at top + 18 leaves 8 pixels above the knobs at
        // top + 26.
        g.fillRoundedRectangle (juce::Rectangle<float> (10.0f, (float) top + 18.0f, (float) (3 * s.band + 20),
                                                        (float) s.bandHeight + 16.0f),
                                16.0f);

        const struct
        {
            const char* id;
            const char* label;
            double defaultValue;
            const char* suffix;
        } bandKnobs[] = { { "band1_thresh", "THRESHOLD", -18.0, " dB" },
                          { "band1_makeup", "MAKEUP", 0.0, " dB" },
                          { "band1_knee", "KNEE", 0.0, " dB" } };

        int x = 20;

        for (size_t i = 0; i < std::size (bandKnobs); ++i)
        {
            PrecisionKnob knob (processor.apvts, bandKnobs[i].id, bandKnobs[i].label, bandKnobs[i].defaultValue,
                                decibelFeel (bandKnobs[i].defaultValue), false);
            knob.setLookAndFeel (&lookAndFeel);
            dressLikeTheEditor (knob, accent, bandKnobs[i].suffix);
            knob.setBounds (0, 0, s.band, s.bandHeight);
            knob.setScale (s.scale);
            // The third band knob, KNEE, is painted disabled.
            knob.setEnabled (i != 2);
            picture.paintComponent (knob, x, top + 26);
            knob.setLookAndFeel (nullptr);
            x += s.band;
        }

        // A 40 pixel gap separates the band bar from the harmonics knobs.
        x += 40;

        for (const auto* id : { "harmIn", "harmOut" })
        {
            // The label is chosen by comparing the id, and both knobs use the percent text.
            PrecisionKnob knob (processor.apvts, id, juce::String (id) == "harmIn" ? "IN DRIVE" : "OUT EXCITER", 0.0,
                                KnobFeel (0.0), false);
            knob.setLookAndFeel (&lookAndFeel);
            dressLikeTheEditor (knob, accent, {}, true);
            knob.setBounds (0, 0, s.harmonics, s.harmonicsHeight);
            knob.setScale (s.scale);
            picture.paintComponent (knob, x, top + 26);
            knob.setLookAndFeel (nullptr);
            x += s.harmonics + 20;
        }

        const struct
        {
            const char* id;
            const char* label;
            double defaultValue;
            int width;
            const char* suffix;
            bool percent;
        } utilityKnobs[] = { { "lookaheadMs", "LOOKAHEAD", 0.0, s.lookahead, " ms", false },
                             { "mix", "MIX", 1.0, s.mixOut, {}, true },
                             { "outputTrim", "OUTPUT", 0.0, s.mixOut, " dB", false } };

        int ux = 20;
        // The output row starts 24 pixels below the taller of the band and harmonics knobs: at
        // scale 1, top + 26 + 114 + 24 = top + 164.
        const auto uy = top + 26 + std::max (s.bandHeight, s.harmonicsHeight) + 24;

        for (const auto& u : utilityKnobs)
        {
            // Unlike the band and harmonics knobs, these pass true as the last constructor
            // argument.
            PrecisionKnob knob (processor.apvts, u.id, u.label, u.defaultValue, KnobFeel (u.defaultValue), true);
            knob.setLookAndFeel (&lookAndFeel);
            dressLikeTheEditor (knob, accent, u.suffix, u.percent);
            knob.setBounds (0, 0, u.width, s.rowHeight);
            knob.setScale (s.scale);
            picture.paintComponent (knob, ux, uy);
            knob.setLookAndFeel (nullptr);
            ux += u.width + 20;
        }

        // Advances by the same blockHeight summed into pictureHeight, so the last block fits the
        // picture.
        top += blockHeight (s);
    }

    picture.write ("knobs-whole");
}

TEST (KnobsGallery, ReadoutStates)
{
    QuillfenAudioProcessor processor;
    qfnui::QfLookAndFeel lookAndFeel;
    const auto accent = bandColours[4];
    useAccent (lookAndFeel, accent);
    // Threshold is set to -12 dB, away from the knob's -18 dB default.
    setPlain (processor, "band1_thresh", -12.0f);

    GallerySheet picture (20 + 130 * 3, 170);
    picture.caption ("a band knob's readout: compact, focused, editing", 10, 6, 400);

    const char* names[] = { "compact", "focused", "editing" };

    for (int i = 0; i < 3; ++i)
    {
        // Each state gets a fresh knob in its own shown window, with the pointer moved away first
        // so no hover look is mixed in.
        PrecisionKnob knob (processor.apvts, "band1_thresh", "THRESHOLD", -18.0, decibelFeel (-18.0), false);
        knob.setLookAndFeel (&lookAndFeel);
        dressLikeTheEditor (knob, accent, " dB");
        controls_testing::ShownComponent shown (knob, { 20, 20, 112, 114 });
        const juce::Point<float> away (300.0f, 220.0f);
        juce::Desktop::setMousePosition (shown.getWindow().localPointToGlobal (away).roundToInt());
        testing_support::runMessageLoopFor (40);
        shown.mouse (away, {});
        knob.setScale (1.0f);

        if (i == 1)
            knob.readout.grabKeyboardFocus();
        else if (i == 2)
            knob.readout.showEditor();

        // The loop runs 30 ms so the focus or editor change takes effect before the knob is
        // painted.
        testing_support::runMessageLoopFor (30);
        picture.paintComponent (knob, 10 + 130 * i, 30);
        picture.caption (names[i], (float) (10 + 130 * i), 150, 120);
        // The interaction is ended before the look is detached and the knob is destroyed.
        knob.endInteraction();
        knob.setLookAndFeel (nullptr);
    }

    picture.write ("knobs-readout-states");
}

TEST (KnobsGallery, WarmHueOfTheBandColours)
{
    // Six swatches on a 70 pixel pitch, band colour above and corrected colour below.
    GallerySheet picture (20 + 70 * 6, 130);
    picture.caption ("band colours (top) and after the warm hue correction (bottom)", 10, 6, 400);

    for (int i = 0; i < 6; ++i)
    {
        auto& g = picture.graphics();
        const auto x = 10.0f + 70.0f * (float) i;
        g.setColour (bandColours[(size_t) i]);
        g.fillRoundedRectangle (x, 26.0f, 60.0f, 40.0f, 6.0f);
        // The corrected swatch sits 6 pixels under the original, from 72 after the first ends at
        // 66.
        g.setColour (qfnui::adjustWarmHue (bandColours[(size_t) i]));
        g.fillRoundedRectangle (x, 72.0f, 60.0f, 40.0f, 6.0f);
    }

    picture.write ("knobs-warm-hue");
}
