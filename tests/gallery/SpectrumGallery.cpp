// Pictures of the spectrum display with live spectra: pink-ish noise and a few tones pushed through a prepared
// processor, a frame step after every 1/60 s of audio, then the display painted at the editor's design size.

#include "editor/SpectrumTestSupport.h"
#include "ui/ControlsTestSupport.h"

#include "editor/BandColours.h"
#include "support/TestHelpers.h"
#include "ui/glass/GlassPalette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace spectrum_testing;
using Display = SpectrumCrossoverDisplay;

namespace
{
/** Pink-ish noise (white noise through a bank of one-pole low-passes) plus tones, played through the processor
    while the display takes its frames. */
class LiveSignal
{
public:
    explicit LiveSignal (double sampleRate)
        : rate (sampleRate)
    {
    }

    float next()
    {
        const auto white = uniform (random);
        b0 = 0.99886f * b0 + white * 0.0555179f;
        b1 = 0.99332f * b1 + white * 0.0750759f;
        b2 = 0.96900f * b2 + white * 0.1538520f;
        b3 = 0.86650f * b3 + white * 0.3104856f;
        b4 = 0.55000f * b4 + white * 0.5329522f;
        const auto pink = (b0 + b1 + b2 + b3 + b4 + white * 0.5362f) * 0.05f;

        const auto t = (double) n++ / rate;
        const auto tones = 0.25 * std::sin (2.0 * M_PI * 220.0 * t) + 0.12 * std::sin (2.0 * M_PI * 1250.0 * t) +
                           0.05 * std::sin (2.0 * M_PI * 6000.0 * t);
        return pink + (float) tones;
    }

private:
    double rate;
    juce::int64 n = 0;
    std::minstd_rand random { 11 };
    std::uniform_real_distribution<float> uniform { -1.0f, 1.0f };
    float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0;
};

/** Plays the signal through the processor for a while, one display frame per 1/60 s. */
void playInto (QuillfenAudioProcessor& processor, Display& display, double seconds)
{
    const double rate = 48000.0;
    const int block = 200;
    LiveSignal signal (rate);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const auto blocksPerFrame = 4; // 800 samples: 60 frames per second at 48 kHz

    for (int frame = 0; frame < (int) (seconds * 60.0); ++frame)
    {
        for (int b = 0; b < blocksPerFrame; ++b)
        {
            for (int i = 0; i < block; ++i)
            {
                const auto v = signal.next();
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }

            processor.processBlock (buffer, midi);
        }

        display.updateFrame (1000.0f / 60.0f);
    }
}

/** A processor with some compression going on: reduction in bands 1 to 3, lift in band 6, band 5 off, band 4
    soloed and band 2 muted. */
void setUpScene (QuillfenAudioProcessor& processor)
{
    processor.setRateAndBufferSizeDetails (48000.0, 200);
    processor.prepareToPlay (48000.0, 200);

    setPlain (processor, "band1_thresh", -36.0f);
    setPlain (processor, "band2_thresh", -30.0f);
    setPlain (processor, "band3_thresh", -34.0f);
    setPlain (processor, "band3_ratio", 8.0f);
    setPlain (processor, "band4_thresh", -12.0f);
    setPlain (processor, "band5_on", 0.0f);
    setPlain (processor, "band6_mode", 1.0f);
    setPlain (processor, "band6_thresh", -20.0f);
    setPlain (processor, "band4_solo", 1.0f);
    setPlain (processor, "band2_mute", 1.0f);
}

juce::Image paintAt (Display& display, float scale)
{
    juce::Image image (juce::Image::RGB, juce::roundToInt ((float) display.getWidth() * scale),
                       juce::roundToInt ((float) display.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    display.paintEntireComponent (g, true);
    return image;
}

void write (const juce::String& name, const juce::Image& image)
{
    EXPECT_TRUE (testing_support::writeGalleryImage (name, image).existsAsFile()) << name;
}
} // namespace

TEST (SpectrumGallery, LiveSpectrumWithCompression)
{
    QuillfenAudioProcessor processor;
    setUpScene (processor);

    Display display (processor);
    layOut (display);
    display.refreshFillColours();
    display.setSelectedBand (2);
    display.setAccentColour (qfnui::bandAccentColours[2], false);

    playInto (processor, display, 2.0);
    SpectrumDisplayTestAccess::setHover (display, { Display::crossover, 2 });

    write ("spectrum-display", paintAt (display, 2.0f));
    write ("spectrum-display-scale-1.25", paintAt (display, 1.25f));
    processor.releaseResources();
}

TEST (SpectrumGallery, EntryBoxAndHoveredThreshold)
{
    QuillfenAudioProcessor processor;
    setUpScene (processor);
    setPlain (processor, "band5_on", 1.0f);
    setPlain (processor, "band4_solo", 0.0f);
    setPlain (processor, "band2_mute", 0.0f);

    Display display (processor);
    display.refreshFillColours();
    display.setPlotInsets (insetLeft, insetRight, insetBottom);
    controls_testing::ShownComponent shown (display, { 0, 0, designWidth, designHeight }, designWidth + 20,
                                            designHeight + 20);
    display.setSelectedBand (4);
    display.setAccentColour (qfnui::bandAccentColours[4], false);

    playInto (processor, display, 1.5);
    display.showCrossoverEntry (3);
    testing_support::runMessageLoopFor (50);
    SpectrumDisplayTestAccess::setHover (display, { Display::threshold, 1 });

    write ("spectrum-display-entry", paintAt (display, 2.0f));
    display.cancelInteraction();
}

TEST (SpectrumGallery, NarrowBandsAndAThresholdUnderTheScale)
{
    // Bands 2 to 5 squeezed to about 60, 30, 15 and 8 px: the narrower ones show no badges, the narrowest no label
    // either. Band 6's threshold passes behind the "-12" label; band 3 is soloed and shown.
    QuillfenAudioProcessor processor;
    setUpScene (processor);
    setPlain (processor, "xover1", 700.0f);
    setPlain (processor, "xover2", 1050.0f);
    setPlain (processor, "xover3", 1290.0f);
    setPlain (processor, "xover4", 1425.0f);
    setPlain (processor, "xover5", 1500.0f);
    setPlain (processor, "band3_solo", 1.0f);
    setPlain (processor, "band6_thresh", -11.0f);

    Display display (processor);
    layOut (display);
    display.refreshFillColours();
    display.setSelectedBand (2);
    display.setAccentColour (qfnui::bandAccentColours[2], false);

    playInto (processor, display, 1.5);
    write ("spectrum-display-narrow-bands", paintAt (display, 2.0f));
    processor.releaseResources();
}

TEST (SpectrumGallery, CrossoverChosenFromTheKeyboard)
{
    QuillfenAudioProcessor processor;
    setUpScene (processor);

    Display display (processor);
    display.refreshFillColours();
    display.setPlotInsets (insetLeft, insetRight, insetBottom);
    juce::Component other;
    other.setWantsKeyboardFocus (true);
    controls_testing::ShownComponent shown (display, { 0, 0, designWidth, designHeight }, designWidth + 20,
                                            designHeight + 60);
    shown.getWindow().addAndMakeVisible (other);
    other.setBounds (0, designHeight + 10, 40, 40);
    display.setSelectedBand (1);
    display.setAccentColour (qfnui::bandAccentColours[1], false);
    playInto (processor, display, 1.0);

    // Tab from the component before the display, then Tab to crossover 3.
    testing_support::runMessageLoopUntil (
        [&]
        {
        other.grabKeyboardFocus();
        return other.hasKeyboardFocus (false);
    });
    shown.holdKeys (juce::ModifierKeys::shiftModifier);
    shown.key (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    shown.holdKeys ({});

    for (int i = 0; i < 2; ++i)
        shown.key (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));

    EXPECT_EQ (display.getKeyboardCrossover(), 2);
    write ("spectrum-display-keyboard-crossover", paintAt (display, 2.0f));
    display.cancelInteraction();
}
