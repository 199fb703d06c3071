#include "editor/EditorDrawing.h"

#include "BinaryData.h"
#include "ui/glass/GlassPalette.h"
#include "ui/glass/GlassPanel.h"

namespace qfnui
{
IntroGroupState getIntroGroup (const ostryn4::glass::IntroAnimation& intro, int group)
{
    using ostryn4::glass::IntroAnimation;

    if (intro.state == IntroAnimation::done)
        return { 1.0f, 0.0f };

    if (intro.state == IntroAnimation::start)
        return { 0.0f, intro.offsetPx };

    const auto delayMs = (float) juce::jmin (group, intro.groupCount - 1) * intro.staggerMs;
    const auto p = ostryn4::glass::easeOutCubic ((intro.elapsedMs - delayMs) / juce::jmax (intro.durationMs, 1.0f));
    return { p, (1.0f - p) * intro.offsetPx };
}

void renderHarmonicsPanel (juce::Image& image, int w, int h, float pixelScale, juce::Colour tint)
{
    namespace glass = ostryn4::glass;

    const auto pw = juce::jmax (1, juce::roundToInt ((float) w * pixelScale));
    const auto ph = juce::jmax (1, juce::roundToInt ((float) h * pixelScale));

    if (! image.isValid() || image.getWidth() != pw || image.getHeight() != ph || image.getFormat() != juce::Image::RGB)
        image = juce::Image (juce::Image::RGB, pw, ph, true, juce::NativeImageType());

    juce::Graphics g (image);

    // At a fractional scale the scaled panel covers the last pixel row or column only in part: every pixel gets
    // the base first, so nothing of an earlier render or of the fresh memory shows there.
    g.fillAll (glass::base);
    g.addTransform (juce::AffineTransform::scale (pixelScale));

    const juce::Rectangle<float> area (0.0f, 0.0f, (float) w, (float) h);
    g.setColour (glass::base);
    g.fillRect (area);

    const glass::GlassStyle style { 0.035f, 0.125f, 0.05f, 0.06f, 0.06f, 0.12f, 0.008f, 0.5f, 0.3f, 0.11f };
    glass::paintGlassPanel (g, area, tint, style, 1.0f);
    glass::paintGlassRule (g, area, 0.0f, 0.07f);

    // The two lines keep 10 px from each side; a panel narrower than that has none.
    const auto lineWidth = juce::jmax (0.0f, (float) w - 20.0f);
    g.setColour (glass::white.withAlpha ((juce::uint8) 8));
    g.fillRect (10.0f, 2.2f, lineWidth, 1.0f);
    g.setColour (glass::black.withAlpha (0.18f));
    g.fillRect (10.0f, (float) h - 1.5f, lineWidth, 1.0f);
}

const juce::Image& getHeaderLogo()
{
    static const juce::Image logo = []
    {
        const auto* data = QuillfenBinary::HeaderLogo_png;
        const auto size = (size_t) QuillfenBinary::HeaderLogo_pngSize;
        juce::MemoryInputStream stream (data, size, false);

        if (auto* format = juce::ImageFileFormat::findImageFormatForStream (stream))
        {
            stream.setPosition (0);
            return juce::SoftwareImageType().convert (format->decodeImage (stream));
        }

        return juce::Image();
    }();

    return logo;
}
} // namespace qfnui
