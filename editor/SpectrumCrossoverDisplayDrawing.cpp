// How the spectrum display draws itself: a cached glass backdrop rendered at the screen's pixel scale, and the live
// layers over it (spectra, gain bars and readouts, thresholds, labels, badges and crossovers).

#include "editor/SpectrumCrossoverDisplay.h"

#include "editor/BandColours.h"
#include "editor/QfLookAndFeel.h"
#include "ui/UiText.h"
#include "ui/glass/GlassAnimation.h"
#include "ui/glass/GlassPalette.h"
#include "ui/glass/GlassPanel.h"

#include <algorithm>
#include <cmath>

namespace glass = ostryn4::glass;

namespace
{
// A zero kerning returns the font as made.
juce::Font uiFont (float height, bool bold, float kerning = 0.0f)
{
    auto font = ostryn4::ui::makeUiFont (height, bold);
    return kerning != 0.0f ? font.withExtraKerningFactor (kerning) : font;
}

juce::Colour vivid (juce::Colour c)
{
    // Saturation is raised by a factor of 1.4, then the colour is blended 35 % towards a brighter
    // copy of itself.
    return c.withMultipliedSaturation (1.4f).interpolatedWith (c.brighter (0.35f), 0.35f);
}

void drawCentredText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      juce::Justification justification = juce::Justification::centred)
{
    // The last argument makes text too wide for its area end in an ellipsis.
    g.drawText (text, area, justification, true);
}
} // namespace

//==============================================================================
juce::Path SpectrumCrossoverDisplay::buildSpectrumPath (const std::array<float, SpectrumTrace::numBands>& levels,
                                                        juce::Rectangle<float> plot) const
{
    // Band points sit evenly across the plot by index, not by frequency. Each level is clamped to
    // the plot's dB range and mapped linearly, with maxDb at the top and minDb at the bottom.
    constexpr int last = SpectrumTrace::numBands - 1;
    const auto dx = plot.getWidth() / (float) last;

    const auto point = [&] (int i)
    {
        const auto level = std::clamp (levels[(size_t) i], SpectrumPlot::minDb, SpectrumPlot::maxDb);
        return juce::Point<float> (plot.getX() + (float) i * dx, plot.getY() + plot.getHeight() -
                                                                     (level - SpectrumPlot::minDb) /
                                                                         (SpectrumPlot::maxDb - SpectrumPlot::minDb) *
                                                                         plot.getHeight());
    };

    // The curve runs through the midpoints between band points and is shaped by the points themselves.
    juce::Path path;
    path.startNewSubPath (point (0));

    for (int i = 1; i < last; ++i)
    {
        const auto p = point (i);
        const auto next = point (i + 1);
        path.quadraticTo (p, (p + next) * 0.5f);
    }

    // The first segment starts exactly on point 0 and the last is a straight line onto the final
    // point, so both ends meet their own levels.
    path.lineTo (point (last));
    return path;
}

juce::Font SpectrumCrossoverDisplay::getBandLabelFont() { return uiFont (9.5f, true, 0.08f); }

juce::Font SpectrumCrossoverDisplay::getScaleLabelFont() { return uiFont (9.0f, false, 0.04f); }

juce::Rectangle<float> SpectrumCrossoverDisplay::getScaleLabelBox (const SpectrumPlot& plot, int dB)
{
    // A 26 by 10 box placed 38 px in from the plot's right edge, its top 12 px above the level's
    // line, so the label sits just over its grid line.
    return { plot.left + plot.width - 38.0f, plot.yForDb ((float) dB) - 12.0f, 26.0f, 10.0f };
}

juce::Rectangle<float> SpectrumCrossoverDisplay::getScaleLabelTextBounds (const SpectrumPlot& plot, int dB)
{
    // The text stands right-aligned in its box.
    const auto box = getScaleLabelBox (plot, dB);
    // The width is capped at the box because drawText shortens longer text with an ellipsis.
    const auto textWidth = std::min (box.getWidth(), getScaleLabelFont().getStringWidthFloat (juce::String (dB)));
    return box.withLeft (box.getRight() - textWidth);
}

void SpectrumCrossoverDisplay::drawThresholdLine (juce::Graphics& g, const SpectrumPlot& plot, float x0, float x1,
                                                  float y, float thickness) const
{
    // A threshold line never strikes through a level label of the scale: it leaves a gap where it passes one.
    for (int dB = 0; dB >= -48; dB -= 12)
    {
        // 4 px of margin beside the text and 1 px above and below it.
        const auto text = getScaleLabelTextBounds (plot, dB).expanded (4.0f, 1.0f);
        // The test counts the line's thickness and its horizontal span, so a line that ends before
        // a label is drawn whole.
        const auto crosses = y + thickness / 2.0f > text.getY() && y - thickness / 2.0f < text.getBottom() &&
                             x0 < text.getRight() && x1 > text.getX();

        if (crosses)
        {
            // A stub shorter than this beside the label would read as part of it, as a dash.
            constexpr float shortestPiece = 8.0f;

            if (text.getX() - x0 >= shortestPiece)
                g.drawLine (x0, y, text.getX(), y, thickness);

            if (x1 - text.getRight() >= shortestPiece)
                g.drawLine (text.getRight(), y, x1, y, thickness);

            // Only the first label found is cut around; the line is then finished.
            return;
        }
    }

    g.drawLine (x0, y, x1, y, thickness);
}

void SpectrumCrossoverDisplay::drawBadge (juce::Graphics& g, int bandIndex, bool isMute) const
{
    const auto area = getBadgeBounds (bandIndex, isMute);
    const auto* value = isMute ? muteValues[(size_t) bandIndex] : soloValues[(size_t) bandIndex];
    // A missing value pointer counts as off.
    const auto active = value != nullptr && value->load (std::memory_order_relaxed) > 0.5f;
    const HitTarget hovered { isMute ? muteBadge : soloBadge, bandIndex };
    const auto isHovered = hoverTarget == hovered;
    juce::Colour letterColour;

    // An active solo fills in the band's colour and an active mute in the muted text colour, with
    // the letter in the base colour.
    if (active)
    {
        g.setColour (isMute ? glass::textMuted : qfnui::bandAccentColours[(size_t) bandIndex]);
        g.fillRoundedRectangle (area, 3.0f);
        letterColour = glass::base;
    }
    else
    {
        // An inactive badge is 191 of 255 opaque, and fully opaque under the pointer.
        g.setColour (glass::surface.withAlpha ((juce::uint8) (isHovered ? 255 : 191)));
        g.fillRoundedRectangle (area, 3.0f);
        g.setColour (glass::outline);
        g.drawRoundedRectangle (area, 3.0f, 1.0f);
        letterColour = isHovered ? glass::textPrimary : glass::textMuted;
    }

    g.setColour (letterColour);
    g.setFont (uiFont (8.5f, true));
    drawCentredText (g, isMute ? "M" : "S", area);
}

SpectrumCrossoverDisplay::BandView SpectrumCrossoverDisplay::getBandView (const SpectrumPlot& plot, int bandIndex) const
{
    BandView view;
    view.index = bandIndex;
    view.colour = qfnui::bandAccentColours[(size_t) bandIndex];
    view.on = isBandOn (bandIndex);
    view.selected = bandIndex == selectedBand;
    // The edges are the band's crossover frequencies mapped onto the plot; the centre anchors the
    // band's label, readout, value and glow.
    view.xLo = plot.xForHz (bandLowHz (bandIndex));
    view.xHi = plot.xForHz (bandHighHz (bandIndex));
    view.width = view.xHi - view.xLo;
    view.centre = (view.xLo + view.xHi) * 0.5f;
    return view;
}

void SpectrumCrossoverDisplay::renderBackground (juce::Image& image, juce::Colour accent)
{
    prepareBackgroundImage (image);

    juce::Graphics g (image);
    // Drawing runs in component coordinates scaled to the screen's pixels; paintBackdrop scales
    // the image back by 1 / renderScale.
    g.addTransform (juce::AffineTransform::scale (renderScale));

    const auto plot = getPlot();
    const auto width = (float) getWidth();
    const auto area = juce::Rectangle<float> (0.0f, 0.0f, width, (float) getHeight());

    // The fill is slightly brighter at the top and reaches the plain base at the plot's height.
    // The floor of 1 keeps the gradient's ends apart when the plot has no height.
    g.setGradientFill (juce::ColourGradient (glass::base.brighter (0.045f), width / 2.0f, 0.0f, glass::base,
                                             width / 2.0f, std::max (plot.height, 1.0f), false));
    g.fillRect (area);

    paintBackgroundGlass (g, plot, accent);

    // Band glows go over the glass and the grid and labels over both, and the vignette and grain
    // finish the whole image last.
    for (int b = 0; b < numBands; ++b)
        paintBandGlow (g, plot, b);

    paintLevelGrid (g, plot);
    paintFrequencyLabels (g, plot);
    glass::paintVignette (g, area, 0.14f);
    glass::paintGrain (g, area, 0.008f);
}

void SpectrumCrossoverDisplay::prepareBackgroundImage (juce::Image& image) const
{
    // Pixel sizes round the scaled size and are at least 1: 301 px at scale 1.25 gives 376.
    const auto pixelWidth = std::max (1, juce::roundToInt ((float) getWidth() * renderScale));
    const auto pixelHeight = std::max (1, juce::roundToInt ((float) getHeight() * renderScale));

    // Opaque, so without alpha: each paint copies it instead of blending every pixel.
    if (! image.isValid() || image.getWidth() != pixelWidth || image.getHeight() != pixelHeight ||
        image.getFormat() != juce::Image::RGB)
        image = juce::Image (juce::Image::RGB, pixelWidth, pixelHeight, false, juce::NativeImageType());

    // At fractional scales the drawing covers the last pixel column and row only in part; start from an opaque
    // base so that no stale memory or hole shows there.
    image.clear (image.getBounds(), glass::base);
}

void SpectrumCrossoverDisplay::paintBackgroundGlass (juce::Graphics& g, const SpectrumPlot& plot,
                                                     juce::Colour accent) const
{
    const auto width = (float) getWidth();

    glass::GlassStyle style;
    style.washAlpha = 0.03f;
    style.glowStrength = 0.15f;
    style.warmGlowStrength = 0.05f;
    style.warmHueShift = 0.06f;
    style.floorLight = 0.085f;
    // Vignette and grain are off here because renderBackground lays both over the finished image.
    style.vignette = 0.0f;
    style.grain = 0.0f;
    // The glow sits above the selected band.
    style.glowX = std::clamp (getBandView (plot, selectedBand).centre / std::max (width, 1.0f), 0.08f, 0.92f);
    style.glowY = 0.3f;
    style.coreGlow = 0.11f;
    glass::paintGlassPanel (g, { 0.0f, 0.0f, width, (float) getHeight() }, qfnui::adjustWarmHue (accent), style, 1.0f);
}

void SpectrumCrossoverDisplay::paintBandGlow (juce::Graphics& g, const SpectrumPlot& plot, int bandIndex) const
{
    // A soft glow of each band's colour hangs from the top of its region.
    static constexpr std::array<float, numBands> glowBrightening { 0.05f, 0.05f, 0.30f, 0.22f, 0.18f, 0.14f };
    static constexpr std::array<float, numBands> glowStrength { 0.034f, 0.036f, 0.058f, 0.052f, 0.05f, 0.048f };

    const auto view = getBandView (plot, bandIndex);
    // The glow's radius is the larger of 55 % of the plot height and 105 % of the band's width, so
    // a narrow band still gets a tall glow.
    const auto size = std::max (0.55f * plot.height, 1.05f * view.width);
    // The glow reaches 18 % of the band's width past each edge, 1.36 widths in all, clipped to the
    // component. A band that starts at 100 px and is 50 px wide covers 91 to 159 px.
    const auto x0 = view.xLo - 0.18f * view.width;
    const auto left = std::max (0.0f, x0);
    const auto right = std::min ((float) getWidth(), x0 + 1.36f * view.width);
    const auto bottom = std::min ((float) getHeight(), size);

    // Nothing is drawn when clipping leaves no area.
    if (size <= 0.0f || right <= left || bottom <= 0.0f)
        return;

    const auto warm = qfnui::adjustWarmHue (view.colour);
    const auto tint = vivid (warm).brighter (glowBrightening[(size_t) bandIndex]);
    const auto edge = glass::warmGlassTint (warm, tint);
    const auto r = glowStrength[(size_t) bandIndex];

    // A radial gradient centred at the top of the band, fading to transparent at the radius
    // through steps at 0.35, 0.7 and 0.85 of it.
    juce::ColourGradient glow (tint.withAlpha (r), view.centre, 0.0f, edge.withAlpha (0.0f), view.centre, size, true);
    glow.addColour (0.35, tint.interpolatedWith (edge, 0.45f).withAlpha (0.55f * r));
    glow.addColour (0.7, edge.withAlpha (0.14f * r));
    glow.addColour (0.85, edge.withAlpha (0.05f * r));
    g.setGradientFill (glow);
    g.fillRect (juce::Rectangle<float> (left, 0.0f, right - left, bottom));
}

void SpectrumCrossoverDisplay::paintLevelGrid (juce::Graphics& g, const SpectrumPlot& plot) const
{
    g.setFont (getScaleLabelFont());

    for (int dB = 0; dB >= -48; dB -= 12)
    {
        const auto y = plot.yForDb ((float) dB);

        if (plot.width > 0.0f)
        {
            g.setColour (glass::surfaceLow);
            // Truncating y puts each 1-unit line on a whole logical coordinate.
            g.fillRect (juce::Rectangle<float> (plot.left, std::trunc (y), plot.width, 1.0f));
        }

        g.setColour (glass::textDim);
        drawCentredText (g, juce::String (dB), getScaleLabelBox (plot, dB), juce::Justification::centredRight);
    }
}

void SpectrumCrossoverDisplay::paintFrequencyLabels (juce::Graphics& g, const SpectrumPlot& plot) const
{
    // Drawn in the level grid's font and colour.
    static constexpr std::array<int, 8> labelHz { 50, 100, 200, 500, 1000, 2000, 5000, 10000 };

    for (const auto hz : labelHz)
    {
        // Thousands read in k: 1000 gives 1k and 10000 gives 10k.
        const auto text = hz >= 1000 ? juce::String (hz / 1000) + "k" : juce::String (hz);
        drawCentredText (
            g, text, { std::trunc (plot.xForHz ((float) hz)) - 18.0f, std::trunc (plot.height) + 3.0f, 36.0f, 12.0f });
    }
}

//==============================================================================
void SpectrumCrossoverDisplay::paintBackdrop (juce::Graphics& g)
{
    if (! currentBackground.isValid())
    {
        // Until a first render there is only the base colour.
        g.fillAll (glass::base);
        return;
    }

    const auto toLogical = juce::AffineTransform::scale (1.0f / renderScale);
    // The intro counts as finished from 0.996, so its last sliver draws at full opacity without
    // the base fill.
    const auto dimmed = introProgress < 0.996f;

    // A backdrop of an earlier size, kept while the size settles, may leave part of the display uncovered.
    if (resizeSettle.isWaiting() && ! dimmed)
        g.fillAll (glass::base);

    // The earlier backdrop draws at the intro's opacity, then the current one goes over it at the
    // eased fade times that opacity. When dimmed, the base fills behind them first.
    if (accentFade < 1.0f && previousBackground.isValid())
    {
        if (dimmed)
            g.fillAll (glass::base);

        g.setOpacity (introProgress);

        // An empty clip skips the earlier image; the current one is still drawn.
        if (! g.getClipBounds().isEmpty())
            g.drawImageTransformed (previousBackground, toLogical);

        g.setOpacity (glass::easeOutCubic (accentFade) * introProgress);
        g.drawImageTransformed (currentBackground, toLogical);
        // Opacity returns to 1 so the live layers are not dimmed by it.
        g.setOpacity (1.0f);
    }
    else if (dimmed)
    {
        g.fillAll (glass::base);
        g.setOpacity (introProgress);
        g.drawImageTransformed (currentBackground, toLogical);
        g.setOpacity (1.0f);
    }
    else
    {
        g.drawImageTransformed (currentBackground, toLogical);
    }
}

void SpectrumCrossoverDisplay::paintBand (juce::Graphics& g, const SpectrumPlot& plot, int bandIndex)
{
    const auto view = getBandView (plot, bandIndex);

    // The hover tint shows only on a band that is not selected.
    if (! view.selected && hoverTarget == HitTarget { band, bandIndex })
    {
        g.setColour (view.colour.withAlpha (0.035f));
        g.fillRect (juce::Rectangle<float> (view.xLo, 0.0f, view.width, plot.height));
    }

    // Layers go from bottom to top: hover tint, gain bar, threshold, label, badges, then the COMP
    // OFF note.
    paintGainChange (g, plot, view);
    paintThreshold (g, plot, view);

    if (hasRoomForLabel (bandIndex))
    {
        g.setColour (view.selected ? view.colour.brighter (0.2f) : glass::textMuted);
        g.setFont (getBandLabelFont());
        drawCentredText (g, "B" + juce::String (bandIndex + 1), { view.centre - 15.0f, 8.0f, 30.0f, 12.0f });
    }

    if (hasRoomForBadges (bandIndex))
    {
        drawBadge (g, bandIndex, false);
        drawBadge (g, bandIndex, true);
    }

    const auto compOffFont = uiFont (9.0f, true, 0.1f);

    // The note shows on a band that is off when the band fits the note's width, capped at 60 px.
    if (! view.on && fitsInBand (bandIndex, std::min (60.0f, compOffFont.getStringWidthFloat ("COMP OFF"))))
    {
        g.setColour (glass::textDim);
        g.setFont (compOffFont);
        drawCentredText (g, "COMP OFF", { view.centre - 30.0f, 47.0f, 60.0f, 10.0f });
    }
}

void SpectrumCrossoverDisplay::paintGainChange (juce::Graphics& g, const SpectrumPlot& plot, const BandView& view) const
{
    // Reduction hangs from the top, lift rises from the bottom; 24 dB fill 40 % of the plot.
    const auto shown = gainChangeShown[(size_t) view.index];
    const auto H = plot.height;
    // 24 dB maps to 40 % of the height, so 12 dB on a 200 px plot gives a 40 px bar. Larger
    // changes are held at 24 dB.
    const auto barLength = std::clamp (std::abs (shown), 0.0f, 24.0f) * (0.4f * H / 24.0f);

    // Shorter bars, and any that is not a number, draw nothing.
    if (! (barLength > 0.75f))
        return;

    const auto lift = shown < 0.0f;
    // A lift anchors at the plot's bottom and grows up, while a reduction anchors at the top and
    // hangs down; tip is the bar's free end.
    const auto anchor = lift ? H : 0.0f;
    const auto tip = lift ? H - barLength : barLength;
    const auto colour = vivid (view.colour);

    // Brightest and most opaque at the anchor, fading towards the tip; every alpha is scaled by
    // introProgress.
    juce::ColourGradient fill (colour.brighter (0.22f).withAlpha (0.44f * introProgress), view.centre, anchor,
                               colour.withAlpha (0.05f * introProgress), view.centre, tip, false);
    fill.addColour (0.5, colour.withAlpha (0.22f * introProgress));
    g.setGradientFill (fill);
    g.fillRect (juce::Rectangle<float> (view.xLo, lift ? H - barLength : 0.0f, view.width, barLength));

    g.setColour (view.colour.withAlpha (0.2f * introProgress));
    // A wide, faint line under a thin, bright one marks the tip.
    g.drawLine (view.xLo, tip, view.xHi, tip, 4.5f);
    g.setColour (view.colour.brighter (0.4f).withAlpha (0.95f * introProgress));
    g.drawLine (view.xLo, tip, view.xHi, tip, 1.2f);

    // The readout needs more than 0.55 dB, while the bar already shows once it is longer than 0.75
    // px.
    if (std::abs (shown) > 0.55f)
        paintGainReadout (g, view, lift);
}

void SpectrumCrossoverDisplay::paintGainReadout (juce::Graphics& g, const BandView& view, bool lift) const
{
    // A lift's box is wider to hold its LIFT suffix.
    const auto boxWidth = lift ? 84.0f : 48.0f;
    const auto innerWidth = lift ? 80.0f : 38.0f;

    // Only the inner width has to fit the band; the text box itself may run wider.
    if (! fitsInBand (view.index, innerWidth))
        return;

    const auto bx = view.centre - boxWidth / 2.0f;

    g.setColour (glass::base.withAlpha (0.45f * introProgress));
    g.fillRoundedRectangle ((boxWidth - innerWidth) / 2.0f + bx, 43.5f, innerWidth, 13.0f, 3.0f);
    g.setColour (view.colour.brighter (0.3f).withAlpha (0.92f * introProgress));
    g.setFont (uiFont (11.0f, true));
    drawCentredText (g, gainChangeLabels[(size_t) view.index], { bx, 44.0f, boxWidth, 12.0f });
}

void SpectrumCrossoverDisplay::paintThreshold (juce::Graphics& g, const SpectrumPlot& plot, const BandView& view) const
{
    const auto dB = thresholdDb (view.index);
    const auto yt = plot.yForDb (dB);
    const HitTarget line { threshold, view.index };
    const auto emphasised = hoverTarget == line || dragTarget == line;

    // Alpha is 0.95 when the line is hovered or dragged; otherwise it is 0.55 for a band that is
    // on and 0.25 for one that is off.
    g.setColour (view.colour.withAlpha (emphasised ? 0.95f : (view.on ? 0.55f : 0.25f)));
    // A 6 px inset at each side keeps neighbouring bands' lines from meeting at a crossover.
    drawThresholdLine (g, plot, view.xLo + 6.0f, view.xHi - 6.0f, yt, emphasised ? 2.2f : 1.4f);

    if (emphasised)
    {
        g.setColour (glass::textPrimary);
        g.setFont (uiFont (10.0f, true));
        // The value sits 18 px above the line with one decimal, for example -18.0 dB.
        drawCentredText (g, juce::String (dB, 1) + " dB", { view.centre - 32.0f, yt - 18.0f, 64.0f, 14.0f });
    }
}

void SpectrumCrossoverDisplay::paintCrossover (juce::Graphics& g, const SpectrumPlot& plot, int i)
{
    const auto hz = crossoverHz (i);
    const auto x = plot.xForHz (hz);
    const HitTarget handle { crossover, i };
    const auto focused = getKeyboardCrossover() == i;
    // The keyboard's crossover is emphasised just as a hovered or dragged one is.
    const auto emphasised = hoverTarget == handle || dragTarget == handle || focused;

    g.setColour (emphasised ? glass::accent.withAlpha ((juce::uint8) 230) : glass::outline.brighter (0.25f));
    g.drawLine (x, 0.0f, x, plot.height, emphasised ? 1.8f : 1.1f);

    const auto dot = emphasised ? 7.0f : 5.0f;
    g.setColour (emphasised ? glass::accentBright : glass::textMuted);
    g.fillEllipse (x - dot / 2.0f, 8.0f - dot / 2.0f, dot, dot);

    // The keyboard's crossover wears a ring around its dot, as a focused control wears its focus ring.
    if (focused)
    {
        g.setColour (glass::accentBright.withAlpha ((juce::uint8) 200));
        g.drawEllipse (x - 6.5f, 1.5f, 13.0f, 13.0f, 1.4f);
    }

    if (emphasised)
    {
        // From 1000 Hz the label reads in kHz with two decimals, so 1250 Hz reads 1.25 kHz. Below
        // that it shows whole hertz, truncated, so 437.8 Hz reads 437 Hz.
        const auto text = hz >= 1000.0f ? juce::String (hz / 1000.0f, 2) + " kHz" : juce::String ((int) hz) + " Hz";
        g.setColour (glass::textPrimary);
        g.setFont (uiFont (10.0f, true));
        drawCentredText (g, text, { x - 35.0f, 15.0f, 70.0f, 14.0f });
    }
}

void SpectrumCrossoverDisplay::paint (juce::Graphics& g)
{
    // Physical pixels per logical unit, never less than 1.
    const auto scale = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto scaleChanged = ! juce::approximatelyEqual (scale, renderScale);

    // A scale change forces a render at the new scale and drops the cross-fade, whose earlier
    // image has the old scale.
    if (scaleChanged)
    {
        renderScale = scale;
        backgroundDirty = true;
        previousBackground = {};
        accentFade = 1.0f;
    }

    // While the size settles the backdrop of the earlier size stands in.
    const auto keepBackdrop = resizeSettle.isWaiting() && ! scaleChanged && currentBackground.isValid();

    // Renders only when marked dirty and the component has a size.
    if (backgroundDirty && ! keepBackdrop && getWidth() > 0 && getHeight() > 0)
    {
        renderBackground (currentBackground, accentColour);
        backgroundDirty = false;
    }

    const auto plot = getPlot();
    paintBackdrop (g);

    const auto plotBounds = plot.getBounds();
    const auto pre = buildSpectrumPath (preTrace.levelsDb, plotBounds);
    const juce::PathStrokeType hairline (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

    // The input spectrum is a faint hairline; the output is a filled area with a wide glow stroke
    // under a thin bright one.
    g.setColour (glass::textMuted.withAlpha (0.32f));
    g.strokePath (pre, hairline);

    const auto post = buildSpectrumPath (postTrace.levelsDb, plotBounds);

    if (plot.height > 0.0f && plot.width > 0.0f)
    {
        auto fill = post;
        // The output curve is closed along y = plot.height, right to left, to make the fill.
        fill.lineTo (plot.left + plot.width, plot.height);
        fill.lineTo (plot.left, plot.height);
        fill.closeSubPath();

        const auto centreX = plot.left + plot.width / 2.0f;
        g.setGradientFill (juce::ColourGradient (postFillTop.withAlpha (0.6f * introProgress), centreX,
                                                 0.3f * plot.height, postFillBottom.withAlpha (0.2f * introProgress),
                                                 centreX, plot.height, false));
        g.fillPath (fill);
    }

    g.setColour (glass::meterAccent.withAlpha (0.1f * introProgress));
    g.strokePath (post, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    g.setColour (glass::meterAccent.withAlpha (0.55f * introProgress));
    g.strokePath (post, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    // Crossovers are drawn after every band, so their lines, dots and labels sit over all the
    // bands' layers.
    for (int b = 0; b < numBands; ++b)
        paintBand (g, plot, b);

    for (int i = 0; i < numCrossovers; ++i)
        paintCrossover (g, plot, i);
}
