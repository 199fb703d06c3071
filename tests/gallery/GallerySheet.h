/*
 * Wraps an image and a Graphics that draws into it, scaled so that callers work in logical pixels
 * while the image holds scaleToUse times as many. Captions and components are drawn through that
 * one context, and each paintComponent call keeps its origin change to itself. write() releases
 * the context before saving, so after it no further drawing through graphics(), caption or
 * paintComponent is possible.
 */
#pragma once

#include <gtest/gtest.h>

#include "support/TestHelpers.h"
#include "ui/glass/GlassPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A dark picture at a pixel density (2 by default); draw and place components in logical pixels, then write it
    into the gallery. */
class GallerySheet
{
public:
    /* The pixel size is the logical size times the scale, rounded: 820 by 330 at the default 2
       becomes 1640 by 660. */
    GallerySheet (int widthPx, int heightPx, float scaleToUse = 2.0f)
        : image (juce::Image::RGB, juce::roundToInt ((float) widthPx * scaleToUse),
                 juce::roundToInt ((float) heightPx * scaleToUse), true)
        , context (std::make_unique<juce::Graphics> (image))
    {
        /* The scale goes on first, so every later coordinate, the components' origins included, is
           in logical pixels. */
        context->addTransform (juce::AffineTransform::scale (scaleToUse));
        context->fillAll (ostryn4::glass::windowBackground);
    }

    juce::Graphics& graphics() { return *context; }

    void caption (const juce::String& text, float x, float y, float w = 200.0f)
    {
        context->setColour (ostryn4::glass::textMuted);
        context->setFont (juce::Font (11.0f));
        /* Each caption sits in a 14-pixel-high line of width w, and text too long for it is cut
           short with ellipses. */
        context->drawText (text, juce::Rectangle<float> (x, y, w, 14.0f), juce::Justification::centredLeft, true);
    }

    void paintComponent (juce::Component& c, int x, int y)
    {
        /* The saved state is restored on return, so the origin set here never carries into the
           next call's x and y. */
        const juce::Graphics::ScopedSaveState state (*context);
        context->setOrigin (x, y);
        c.paintEntireComponent (*context, true);
    }

    juce::File write (const juce::String& name)
    {
        /* The Graphics is destroyed before the image is written, so all drawing has reached the
           image; the sheet can't be drawn on afterwards. */
        context.reset();
        auto file = testing_support::writeGalleryImage (name, image);
        EXPECT_TRUE (file.existsAsFile()) << name;
        return file;
    }

private:
    juce::Image image;
    std::unique_ptr<juce::Graphics> context;
};
