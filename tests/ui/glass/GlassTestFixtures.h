#pragma once

// Small fixtures shared by the glass tests and the glass gallery: painting into a transparent image, reading pixels
// back, a processor that owns one choice parameter (so that change gestures reach a real host side), and a parameter
// listener that records values and gestures.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>
#include "support/ParameterOnlyProcessor.h"

namespace glass_testing
{
/** Paints into a cleared ARGB image of w x h logical pixels, scaled to `scale` image pixels per logical pixel. */
inline juce::Image paintToImage (int w, int h, const std::function<void (juce::Graphics&)>& painter, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) w * scale)),
                       juce::jmax (1, juce::roundToInt ((float) h * scale)), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    painter (g);
    return image;
}

/** Paints a whole component, children included, into a transparent image of its size. */
inline juce::Image paintComponent (juce::Component& c)
{
    return paintToImage (c.getWidth(), c.getHeight(), [&] (juce::Graphics& g) { c.paintEntireComponent (g, true); });
}

/** The largest alpha in an area of the image (0 when the area lies outside it). */
inline int maxAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    int result = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            result = juce::jmax (result, (int) image.getPixelAt (x, y).getAlpha());

    return result;
}

inline bool imagesEqual (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** True when some pixel in the area is clearly of a warm accent: red well above green and blue. */
inline bool hasAccentPixel (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);

            if (c.getAlpha() > 40 && (int) c.getRed() - (int) c.getGreen() > 90 && c.getRed() > c.getBlue() + 90)
                return true;
        }
    }

    return false;
}

class ChoiceParameterHost : public testing_support::ParameterOnlyProcessor
{
public:
    explicit ChoiceParameterHost (const juce::StringArray& choices, int defaultIndex = 0)
    {
        auto owned = std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "choice", 1 }, "Choice", choices,
                                                                   defaultIndex);
        choice = owned.get();
        addParameter (owned.release());
    }

    juce::AudioParameterChoice& getChoice() { return *choice; }

private:
    juce::AudioParameterChoice* choice = nullptr;
};

/** Records every value change and every gesture start and end of one parameter. */
struct GestureRecorder : juce::AudioProcessorParameter::Listener
{
    explicit GestureRecorder (juce::AudioProcessorParameter& p)
        : parameter (p)
    {
        parameter.addListener (this);
    }

    ~GestureRecorder() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }

    void parameterGestureChanged (int, bool starting) override { (starting ? gestureStarts : gestureEnds)++; }

    juce::AudioProcessorParameter& parameter;
    std::vector<float> values;
    int gestureStarts = 0;
    int gestureEnds = 0;
};
} // namespace glass_testing
