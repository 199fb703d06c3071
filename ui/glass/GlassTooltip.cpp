/*
 * Measures, places and paints tooltip cards. getTooltipBounds lays the text out at a fixed
 * measuring width to size the card, then puts it beside the mouse on whichever side of the parent
 * area has more room and clamps it inside. drawTooltip paints the card, then lays the same text
 * out again at the card width minus the padding, so both layouts wrap the same way unless the card
 * was clamped. layoutTooltipText serves both calls, so the bold-title split is decided the same
 * way each time. GlassTooltipWindow owns its look-and-feel and detaches it in its destructor.
 */
#include "ui/glass/GlassTooltip.h"

#include "ui/UiText.h"
#include "ui/glass/GlassPalette.h"

#include <cmath>

namespace ostryn4::ui
{
namespace
{
// The wrap width used for sizing; drawTooltip gets it back as the card width minus
// horizontalPadding, because the card is this measured width plus that padding.
constexpr float measuringWidth = 316.0f;
constexpr int horizontalPadding = 24;
constexpr int verticalPadding = 18;

const juce::String& titleSeparator()
{
    // Built on the first call and shared after that, so every layout searches for the same string.
    static const auto separator = juce::String::fromUTF8 (" \xe2\x80\x94 ");
    return separator;
}
} // namespace

juce::TextLayout layoutTooltipText (const juce::String& text, float maxWidth)
{
    juce::AttributedString attributed;
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.setJustification (juce::Justification::topLeft);
    attributed.setLineSpacing (2.0f);

    const auto split = text.indexOf (titleSeparator());

    // split > 0 requires at least one title character, and split < 48 stops a separator far into a
    // long sentence from turning most of it bold. The separator itself goes with the secondary
    // text.
    if (split > 0 && split < 48)
    {
        attributed.append (text.substring (0, split), makeUiFont (13.0f, true), glass::textPrimary);
        attributed.append (text.substring (split), makeUiFont (13.0f, false), glass::textSecondary);
    }
    else
    {
        attributed.append (text, makeUiFont (13.0f, false), glass::textSecondary);
    }

    juce::TextLayout layout;
    // The very large height limit means the layout never truncates vertically; only the width
    // wraps.
    layout.createLayout (attributed, maxWidth, 10000000.0f);
    return layout;
}

juce::Rectangle<int> GlassTooltipLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                                juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltipText (tipText, measuringWidth);
    const auto w = (int) std::ceil (layout.getWidth()) + horizontalPadding;
    const auto h = (int) std::ceil (layout.getHeight()) + verticalPadding;

    // A mouse below the parent's midline puts the card 8 px above it, otherwise 22 px below. For
    // example, with a parent area 0 to 1000 tall, mouse y 700 and h 40, the card starts at y 652.
    // The x rule does the same horizontally, with 12 and 18 px gaps.
    auto y = parentArea.getY() + parentArea.getHeight() / 2 < screenPos.y ? screenPos.y - h - 8 : screenPos.y + 22;
    auto x = parentArea.getX() + parentArea.getWidth() / 2 < screenPos.x ? screenPos.x - w - 12 : screenPos.x + 18;

    // A card wider than the area is pinned to its left edge and cut to the area's width in the
    // return below; otherwise jlimit keeps the whole card inside.
    x = w >= parentArea.getWidth() ? parentArea.getX() : juce::jlimit (parentArea.getX(), parentArea.getRight() - w, x);
    y = h >= parentArea.getHeight() ? parentArea.getY()
                                    : juce::jlimit (parentArea.getY(), parentArea.getBottom() - h, y);

    return { x, y, juce::jmin (w, parentArea.getWidth()), juce::jmin (h, parentArea.getHeight()) };
}

void GlassTooltipLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    // One pixel smaller than the window, offset by 0.5, so the 1 px outline falls on pixel
    // centres.
    const auto w = (float) juce::jmax (0, width - 1);
    const auto h = (float) juce::jmax (0, height - 1);
    const juce::Rectangle<float> card (0.5f, 0.5f, w, h);
    constexpr float corner = 7.0f;

    g.setGradientFill (juce::ColourGradient (glass::panel.brighter (0.05f).withAlpha ((juce::uint8) 251),
                                             w / 2.0f + 0.5f, 0.5f, glass::base.withAlpha ((juce::uint8) 251),
                                             w / 2.0f + 0.5f, h + 0.5f, false));
    g.fillRoundedRectangle (card, corner);

    {
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (card, corner);
        g.reduceClipRegion (clip);
        g.setColour (glass::textPrimary.withAlpha ((juce::uint8) 14));
        // A faint 1 px highlight along the top edge, clipped to the rounded card so it stays
        // inside the corners.
        g.fillRect (juce::Rectangle<float> (4.7f, 1.3f, w - 8.4f, 1.0f));
    }

    g.setColour (glass::outline);
    g.drawRoundedRectangle (card, corner, 1.0f);

    // Lay the text out at exactly the width it was measured at in getTooltipBounds; any narrower and a one-line
    // tip wraps and loses its last word below the card.
    const auto textWidth = (float) juce::jmax (0, width - horizontalPadding);
    const auto textHeight = (float) juce::jmax (0, height - verticalPadding);
    layoutTooltipText (text, textWidth).draw (g, { 12.5f, 9.5f, textWidth, textHeight });
}

GlassTooltipWindow::GlassTooltipWindow (juce::Component* parent, int delayMs)
    : juce::TooltipWindow (parent, delayMs)
{
    setOpaque (false);
    setLookAndFeel (&ownLookAndFeel);
}

GlassTooltipWindow::~GlassTooltipWindow()
{
    // The look-and-feel member goes before the base class, so the window must stop pointing at it first.
    setLookAndFeel (nullptr);
}
} // namespace ostryn4::ui
