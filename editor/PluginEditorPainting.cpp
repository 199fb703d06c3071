/*
 * Paints the editor's background, header, harmonics row, output row and the band status line, plus
 * the floating bar's panel. paint renders the harmonics panel image again when it is stale, draws
 * the cached glass image (cross-faded after a band change) and then calls the row painters in
 * order. Each section fades and slides with its own intro group: group 0 for the header, 2 for the
 * status line and 3 for the harmonics and output rows. Every position comes from the areas stored
 * by resized. The floating bar's panel is inset in its own bounds so the drop shadow fits.
 */
#include "editor/EditorDrawing.h"
#include "editor/EditorLayout.h"
#include "editor/PluginEditor.h"
#include "ui/UiText.h"
#include "ui/glass/GlassPalette.h"
#include "ui/glass/GlassPanel.h"

#include <cmath>

namespace glass = ostryn4::glass;

namespace
{
juce::Font uiFont (float height, float kerning)
{
    return ostryn4::ui::makeUiFont (height, true).withExtraKerningFactor (kerning);
}

/** Each colour channel moved a fifth of the way toward white; the node cores of the flow diagram. */
juce::Colour lightenedForNode (juce::Colour c)
{
    // Each channel moves 20% of its distance to 255: 0 becomes 51, 100 becomes 131, and 255 stays
    // 255. Alpha is kept.
    const auto lift = [] (juce::uint8 x) { return (juce::uint8) (int) (255.0f - (float) (255 - x) * 0.8f); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}

juce::Rectangle<float> boxCentredOn (float centreX, float top, float width, float height)
{
    return { centreX - width / 2.0f, top, width, height };
}
} // namespace

void QuillfenAudioProcessorEditor::paint (juce::Graphics& g)
{
    // 1, 2. The harmonics panel image follows the physical pixel scale; while the size settles it keeps its picture.
    const auto pixelScale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto scaleChanged = ! juce::approximatelyEqual (pixelScale, paintScale);

    if (scaleChanged)
    {
        paintScale = pixelScale;
        harmonicsImageDirty = true;
    }

    // While the size settles the old panel picture is reused, unless the pixel scale changed or
    // there is no picture yet.
    const auto keepHarmonicsPicture = resizeSettle.isWaiting() && ! scaleChanged && harmonicsImage.isValid();

    if (harmonicsImageDirty && ! keepHarmonicsPicture && harmonicsArea.getWidth() > 0 && harmonicsArea.getHeight() > 0)
    {
        qfnui::renderHarmonicsPanel (harmonicsImage, harmonicsArea.getWidth(), harmonicsArea.getHeight(), paintScale,
                                     qfnui::adjustWarmHue (accentAnimation.target));
        harmonicsImageDirty = false;
    }

    // 3. While the intro runs nothing of an earlier frame may show through the fading glass.
    const auto progress = intro.getProgress();

    // Once progress reaches 0.996 the plain fill is skipped and only the glass drawing below
    // covers the window.
    if (progress < 0.996f)
        g.fillAll (glass::windowBackground);

    // 4. Glass background, cross-faded after a band change.
    const auto& cache = backgroundCache;

    // A negative progress, an empty cache or an invalid image draws no glass at all.
    if (! cache.bounds.isEmpty() && cache.currentImage.isValid() && progress >= 0.0f)
    {
        // Progress is capped at 1 so it can serve directly as the glass opacity.
        const auto a = juce::jmin (progress, 1.0f);

        if (a > 0.0f)
        {
            const auto x = cache.bounds.getX(), y = cache.bounds.getY();
            const juce::Rectangle<int> imageArea (x, y, cache.currentImage.getWidth(), cache.currentImage.getHeight());

            // A picture of an earlier size, kept while the size settles, leaves the rest of the window plain.
            if (! imageArea.contains (getLocalBounds()))
            {
                // The save state limits the excluded clip to this fill; afterwards the image area
                // can be drawn again.
                juce::Graphics::ScopedSaveState uncovered (g);
                g.excludeClipRegion (imageArea);
                g.setColour (cache.fillColour);
                g.fillAll();
            }

            // The old image is drawn at the intro opacity, and the new one over it at the eased
            // fade fraction times that opacity. Halfway through a fade the fraction is 0.5 before
            // easing.
            if (cache.isFading() && cache.previousImage.isValid())
            {
                g.setOpacity (a);
                g.drawImageAt (cache.previousImage, x, y);
                g.setOpacity (glass::easeOutCubic (cache.fadeElapsedMs / cache.fadeDurationMs) * a);
                g.drawImageAt (cache.currentImage, x, y);
            }
            else
            {
                g.setOpacity (a);
                g.drawImageAt (cache.currentImage, x, y);
            }

            // Opacity is reset so the header and rows are not drawn faded.
            g.setOpacity (1.0f);
        }
    }

    paintHeader (g);

    // 6. The rule under the header does not slide.
    g.setColour (glass::outline.withAlpha (0.7f * qfnui::getIntroGroup (intro, 0).progress));
    g.fillRect (0, headerArea.getBottom(), getWidth(), 1);

    paintHarmonicsRow (g);
    paintOutputRow (g);
}

void QuillfenAudioProcessorEditor::paintHeader (juce::Graphics& g)
{
    // p0 is the header's opacity and o0 its vertical slide, applied below as a translation.
    const auto [p0, o0] = qfnui::getIntroGroup (intro, 0);
    const auto k = qfnui::editorScale (getWidth(), getHeight());

    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::translation (0.0f, o0));

    const auto left = (float) headerArea.getX() + 16.0f;
    const auto top = (float) headerArea.getY() + 9.0f;
    // The header content is inset 16 px at each side and 9 px at top and bottom; both sizes are
    // clamped at zero.
    const auto W = (float) juce::jmax (0, headerArea.getWidth() - 32);
    const auto H = (float) juce::jmax (0, headerArea.getHeight() - 18);

    auto titleStart = left;
    const auto& logo = qfnui::getHeaderLogo();

    if (logo.isValid())
    {
        const auto lh = juce::jmin (H, 22.0f);
        // The logo is at most 22 px tall and keeps its aspect ratio: a 200×100 logo in a 30 px
        // header becomes 44×22.
        const auto lw = (float) logo.getWidth() * lh / (float) logo.getHeight();
        const auto cy = top + H / 2.0f;

        g.setOpacity (p0);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (logo, { left, cy - lh / 2.0f, lw, lh });
        g.setOpacity (1.0f);
        titleStart = left + lw + 14.0f;
    }

    // The title never runs under the preset box; too tight for the wide spacing, it closes up and is then cut.
    const auto R = titleStart;
    // The right edge is the smaller of 12 px before the preset box and the header's content edge.
    // For example, with the title starting at 120, the preset box at 300 and the content edge at
    // 500, the box spans 120 to 288. If the preset box comes before the title start, the box has
    // zero width.
    const auto S = juce::jmin ((float) presetBox.getX() - 12.0f, R + juce::jmax (0.0f, left + W - R));
    const auto box = juce::Rectangle<float>::leftTopRightBottom (juce::jmin (S, R), top, S, top + H);
    const juce::String title ("QUILLFEN");

    auto font = uiFont (10.0f * k, 0.28f);

    // The wide spacing of 0.28 is tried first; if the title does not fit, 0.12 is used, and
    // drawText cuts it without an ellipsis.
    if (font.getStringWidthFloat (title) > box.getWidth())
        font = uiFont (10.0f * k, 0.12f);

    g.setColour (glass::textMuted.withAlpha (p0));
    g.setFont (font);
    g.drawText (title, box, juce::Justification::centredLeft, false);
}

void QuillfenAudioProcessorEditor::paintHarmonicsRow (juce::Graphics& g)
{
    if (harmonicsArea.isEmpty())
        return;

    const auto [p3, o3] = qfnui::getIntroGroup (intro, 3);
    const auto k = qfnui::editorScale (getWidth(), getHeight());
    const auto accent = lookAndFeel.getAccent();
    const auto editorWidth = (float) getWidth();

    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::translation (0.0f, o3));

    const auto x = (float) harmonicsArea.getX(), y = (float) harmonicsArea.getY();
    const auto w = (float) harmonicsArea.getWidth(), h = (float) harmonicsArea.getHeight();

    if (harmonicsImage.isValid())
    {
        // On whole physical pixels, for the framework's plain copy; a picture of an earlier size stays in the row.
        juce::Graphics::ScopedSaveState panel (g);
        // The clip keeps a picture of an earlier, larger size inside the row.
        g.reduceClipRegion (harmonicsArea);
        g.setOpacity (p3);
        // The origin is rounded to a physical pixel and the image is scaled by 1/paintScale, so
        // each image pixel lands on one device pixel. At scale 2 with y 100.4 and o3 0, the row
        // starts at 201 physical pixels, that is 100.5 logical. o3 is added before rounding and
        // removed afterwards because the outer transform already applies it.
        g.drawImageTransformed (harmonicsImage, juce::AffineTransform::translation (std::round (x * paintScale),
                                                                                    std::round ((y + o3) * paintScale))
                                                    .scaled (1.0f / paintScale)
                                                    .translated (0.0f, -o3));
    }

    g.setColour (glass::outline.withAlpha (0.7f * p3));
    // Two one-pixel lines cross the full editor width at the row top: an outline and a faint
    // accent line below it.
    g.fillRect (0.0f, y, editorWidth, 1.0f);
    g.setColour (accent.withAlpha (0.08f * p3));
    g.fillRect (0.0f, y + 1.0f, editorWidth, 1.0f);

    const juce::Rectangle<float> titleBox (x + 16.0f, y + 8.0f, juce::jmax (0.0f, w - 32.0f),
                                           juce::jmin (20.0f, juce::jmax (0.0f, h - 16.0f)));
    g.setColour (accent.withMultipliedAlpha (p3));
    g.setFont (uiFont (12.0f * k, 0.22f));
    g.drawText ("HARMONICS ENGINE", titleBox, juce::Justification::centredLeft, true);
    g.setColour (glass::textDim.withMultipliedAlpha (p3));
    g.setFont (uiFont (10.0f * k, 0.16f));
    g.drawText (harmonicsNote, titleBox, juce::Justification::centredRight, true);

    // Signal flow: IN, the six compressing bands, their sum, OUT; it glows with the row's activity.
    const auto flow = harmonicsFlowArea.toFloat();

    // The flow diagram is drawn only in a flow area wider than 150 px.
    if (flow.isEmpty() || flow.getWidth() <= 150.0f)
        return;

    const auto fx = flow.getX(), fw = flow.getWidth();
    // The line sits 6 px below the flow area's centre, leaving room for the labels above it.
    const auto cy = flow.getY() + flow.getHeight() / 2.0f + 6.0f;
    // IN and OUT sit 2 px inside the ends, the bands at 42% and the sum at 72%; for fx 0 and fw
    // 400 that gives 2, 168, 288 and 398.
    const float nodes[] { fx + 2.0f, fx + 0.42f * fw, fx + 0.72f * fw, fx + fw - 2.0f };
    const auto gl = harmonicsGlow;

    // A 3 px faint line is drawn under a 1 px brighter one. With gl at 0 the line keeps base
    // alphas of 0.05 and 0.22 times p3.
    g.setColour (accent.withAlpha ((0.09f * gl + 0.05f) * p3));
    g.drawLine (nodes[0], cy, nodes[3], cy, 3.0f);
    g.setColour (accent.withAlpha ((0.4f * gl + 0.22f) * p3));
    g.drawLine (nodes[0], cy, nodes[3], cy, 1.0f);

    const auto core = lightenedForNode (accent);

    for (const auto nx : nodes)
    {
        g.setColour (accent.withAlpha ((0.16f * gl + 0.1f) * p3));
        g.fillEllipse (nx - 4.5f, cy - 4.5f, 9.0f, 9.0f);
        g.setColour (core.withAlpha ((0.5f * gl + 0.45f) * p3));
        g.fillEllipse (nx - 2.0f, cy - 2.0f, 4.0f, 4.0f);
    }

    const auto lh = 13.0f * k;
    // Labels are centred 15·k above the line.
    const auto labelTop = cy - 15.0f * k - lh / 2.0f;
    g.setFont (uiFont (9.5f * k, 0.18f));

    g.setColour (accent.withAlpha ((0.3f * gl + 0.52f) * p3));
    g.drawText ("6 BANDS COMPRESS", boxCentredOn (nodes[1], labelTop, 170.0f * k, lh), juce::Justification::centred,
                true);
    g.drawText ("SUM", boxCentredOn (nodes[2], labelTop, 60.0f * k, lh), juce::Justification::centred, true);

    g.setColour (glass::textMuted.withAlpha (p3));
    // IN and OUT labels are nudged 4 px and 5 px inward from their nodes.
    g.drawText ("IN", boxCentredOn (nodes[0] + 4.0f, labelTop, 30.0f * k, lh), juce::Justification::centred, true);
    g.drawText ("OUT", boxCentredOn (nodes[3] - 5.0f, labelTop, 30.0f * k, lh), juce::Justification::centred, true);
}

void QuillfenAudioProcessorEditor::paintOutputRow (juce::Graphics& g)
{
    const auto [p3, o3] = qfnui::getIntroGroup (intro, 3);
    const auto k = qfnui::editorScale (getWidth(), getHeight());
    const auto editorWidth = (float) getWidth();

    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::translation (0.0f, o3));

    const auto y = (float) outputArea.getY();
    g.setColour (glass::outline.withAlpha (0.7f * p3));
    // The output row's top edge has the same full-width outline, with a faint white line below it
    // instead of the accent.
    g.fillRect (0.0f, y, editorWidth, 1.0f);
    g.setColour (glass::white.withAlpha (0.05f * p3));
    g.fillRect (0.0f, y + 1.0f, editorWidth, 1.0f);

    const auto area = outputStageArea.toFloat();

    // As in the harmonics row, the stage title and its lines need an area wider than 150 px.
    if (area.isEmpty() || area.getWidth() <= 150.0f)
        return;

    const auto ox = area.getX(), ow = area.getWidth();
    const auto cy = area.getY() + area.getHeight() / 2.0f;
    // The title is 124·k wide at most, never wider than the area, and centred in it.
    const auto title = juce::Rectangle<float> (juce::jmin (124.0f * k, ow), 13.0f * k).withCentre (area.getCentre());

    g.setColour (glass::textMuted.withAlpha (p3));
    g.setFont (uiFont (9.0f * k, 0.2f));
    g.drawText ("OUTPUT STAGE", title, juce::Justification::centred, true);

    g.setColour (glass::outline.withAlpha (0.9f * p3));
    // The side lines stop 10 px short of the title on each side and run to the area's edges,
    // ending in small accent dots.
    g.drawLine (ox, cy, title.getX() - 10.0f, cy, 1.0f);
    g.drawLine (title.getRight() + 10.0f, cy, ox + ow, cy, 1.0f);

    g.setColour (lookAndFeel.getAccent().withAlpha (0.35f * p3));
    g.fillEllipse (ox, cy - 1.5f, 3.0f, 3.0f);
    g.fillEllipse (ox + ow - 3.0f, cy - 1.5f, 3.0f, 3.0f);
}

void QuillfenAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    // Drawn over the children, the line would also be drawn over the shortcut sheet and its dimming.
    if (selectedBand < 0 || statusArea.isEmpty() || (shortcutSheet != nullptr && shortcutSheet->isVisible()))
        return;

    const auto [p2, o2] = qfnui::getIntroGroup (intro, 2);
    // Unlike the panel image, the status line uses the accent animation's current colour and
    // follows it frame by frame.
    g.setColour (accentAnimation.getCurrent().withMultipliedAlpha (p2));
    g.setFont (uiFont (11.0f, 0.06f));
    // The line slides with intro group 2; its 11 px font is not scaled by k.
    g.drawText (statusText, statusArea.toFloat().translated (0.0f, o2), juce::Justification::centredLeft, true);
}

//==============================================================================
QuillfenAudioProcessorEditor::FloatingBar::FloatingBar()
{
    // The bar ignores the mouse, so clicks reach the components under it, and the framework caches
    // its painting as an image.
    setInterceptsMouseClicks (false, false);
    setBufferedToImage (true);
}

void QuillfenAudioProcessorEditor::FloatingBar::paint (juce::Graphics& g)
{
    // The panel sits 26 px in from every side; the margin holds its shadow.
    const auto w = (float) juce::jmax (0, getWidth() - 52);
    const auto h = (float) juce::jmax (0, getHeight() - 52);
    const juce::Rectangle<float> panel (26.0f, 26.0f, w, h);

    // The shadow is black at alpha 140 of 255, radius 22 and offset 9 px down, all inside the 26
    // px margin.
    juce::DropShadow (glass::black.withAlpha ((juce::uint8) 140), 22, { 0, 9 })
        .drawForRectangle (g, panel.toNearestInt());

    g.setColour (glass::panel);
    g.fillRoundedRectangle (panel, 16.0f);
    g.setColour (glass::outline.withAlpha ((juce::uint8) 242));
    // Starting half a pixel in, with the size one pixel smaller, centres the 1 px stroke on pixel
    // rows inside the fill.
    g.drawRoundedRectangle (26.5f, 26.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 16.0f, 1.0f);
    glass::paintGlassRule (g, panel, 16.0f, 0.07f);

    juce::Graphics::ScopedSaveState state (g);
    juce::Path clip;
    clip.addRoundedRectangle (panel, 16.0f);
    g.reduceClipRegion (clip);
    g.setColour (glass::white.withAlpha ((juce::uint8) 8));
    g.fillRect (42.0f, 28.2f, w - 32.0f, 1.0f);
    g.setColour (glass::black.withAlpha ((juce::uint8) 46));
    g.fillRect (42.0f, h + 24.5f, w - 32.0f, 1.0f);

    // grainWaits is set from resized while the size settles, so no grain is drawn during a resize.
    if (! grainWaits)
        glass::paintGrain (g, panel, 0.008f);
}
