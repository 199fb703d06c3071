/*
 * Shows the shortcut guide as a dimmed overlay with a centred card. ShortcutSheet fills its parent
 * and lays out the card and a scrolling viewport, and ListComponent inside the viewport paints the
 * rows grouped by section. Each row's key text is split into tokens, with upper-case words drawn
 * as key caps and other words as plain text. One width measure sizes both the key column and the
 * drawn tokens. setRows copies the rows in and lays out again; Escape or a click outside the card
 * calls dismiss, which hides the sheet and calls onDismiss.
 */
#include "ui/ShortcutSheet.h"

#include "ui/UiText.h"
#include "ui/glass/GlassPalette.h"

#include <cmath>

namespace ostryn4::ui
{
namespace
{
// These heights are shared by getContentHeight and paint; both must add them in the same order, or
// the list's size and its drawing disagree.
constexpr int headerHeight = 24;
constexpr int headerGap = 10;
constexpr int rowHeight = 25;
constexpr int contentEndSpace = 4;
constexpr int scrollBarThickness = 8;
// Space after every token, also counted after a row's last token when measuring the key column.
constexpr float tokenGap = 4.0f;
const juce::Colour footerColour { 0xFF4E555F };

juce::Font plainTokenFont() { return makeUiFont (11.5f, false); }

juce::Font keyCapFont() { return makeUiFont (9.5f, true).withExtraKerningFactor (0.08f); }

// The widest row's key text, each token plus its gap, clamped to 110 to 240 pixels; an empty list
// gives 110.
int measureKeyColumn (const std::vector<ShortcutRow>& rows)
{
    float widest = 0.0f;

    for (const auto& row : rows)
    {
        float width = 0.0f;

        for (const auto& token : ShortcutSheet::splitKeyText (row.keyText))
            width += ShortcutSheet::getTokenWidth (token) + tokenGap;

        widest = std::max (widest, width);
    }

    return juce::jlimit (110, 240, (int) std::ceil (widest));
}
} // namespace

//==============================================================================
ShortcutSheet::ListComponent::~ListComponent() = default;

// Mirrors paint's vertical walk: one header per change of section, with the gap only when
// something is above it. Two sections of two rows each: 24 + 25 + 25 + (10 + 24) + 25 + 25 + 4 =
// 162.
int ShortcutSheet::ListComponent::getContentHeight() const
{
    int total = 0;
    juce::String current;

    for (const auto& row : rows)
    {
        // Rows are compared only with the previous section, so a section that returns after
        // another gets a second header. Leading rows with an empty section get no header.
        if (row.section != current)
        {
            current = row.section;
            // After header-less leading rows total is no longer 0, so the first header gets the
            // gap, as paint's y > 0 test also gives it.
            total += total == 0 ? headerHeight : headerGap + headerHeight;
        }

        total += rowHeight;
    }

    return total + contentEndSpace;
}

void ShortcutSheet::ListComponent::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    float y = 0.0f;
    juce::String current;

    for (const auto& row : rows)
    {
        if (row.section != current)
        {
            current = row.section;

            // Same rule as getContentHeight: no gap before a header at the very top.
            if (y > 0.0f)
                y += (float) headerGap;

            const auto title = current.toUpperCase();
            const auto titleFont = makeUiFont (9.5f, true).withExtraKerningFactor (0.18f);
            // The title is capped at the list width. The rule after it is drawn only when more
            // than a pixel remains after a gap of up to 8 pixels.
            const auto titleWidth = std::min (width, titleFont.getStringWidthFloat (title) + 2.0f);

            g.setFont (titleFont);
            g.setColour (glass::textMuted);
            g.drawText (title, juce::Rectangle<float> (0.0f, y, titleWidth, (float) headerHeight),
                        juce::Justification::centredLeft, true);

            auto rest = width - titleWidth;
            const auto gap = std::min (rest, 8.0f);
            rest -= gap;

            if (rest > 1.0f)
            {
                g.setColour (glass::surfaceLow);
                // At y + 11.5 the one-pixel rule crosses the middle of the 24-pixel header.
                g.fillRect (juce::Rectangle<float> (titleWidth + gap, y + 11.5f, rest, 1.0f));
            }

            y += (float) headerHeight;
        }

        float x = 0.0f;

        for (const auto& token : splitKeyText (row.keyText))
        {
            const auto tokenWidth = getTokenWidth (token);

            // A key cap is a 17-pixel rounded box, 3.5 pixels down in the 25-pixel row. Its
            // outline is drawn half a pixel in, so the 1-pixel stroke lies on the fill.
            if (token.keyCap)
            {
                g.setColour (glass::surface);
                g.fillRoundedRectangle (x, y + 3.5f, tokenWidth, 17.0f, 4.0f);
                g.setColour (glass::outline);
                g.drawRoundedRectangle (x + 0.5f, y + 4.0f, std::max (0.0f, tokenWidth - 1.0f), 16.0f, 4.0f, 1.0f);
                g.setColour (glass::textSecondary);
                g.setFont (keyCapFont());
                g.drawText (token.text, juce::Rectangle<float> (x, y + 3.5f, tokenWidth, 17.0f),
                            juce::Justification::centred, false);
            }
            else
            {
                g.setColour (glass::textMuted);
                g.setFont (plainTokenFont());
                g.drawText (token.text, juce::Rectangle<float> (x, y, tokenWidth + 2.0f, (float) rowHeight),
                            juce::Justification::centredLeft, true);
            }

            // Advances by the width getTokenWidth reports plus tokenGap, exactly as
            // measureKeyColumn sums it.
            x += tokenWidth + tokenGap;
        }

        // The description column starts after the widest key text; an overlong one is clamped and overlaps it.
        const auto descriptionX = (float) keyColumnWidth + 14.0f;
        g.setColour (glass::textSecondary);
        g.setFont (makeUiFont (13.0f, false));
        g.drawText (row.description,
                    juce::Rectangle<float> (descriptionX, y, std::max (0.0f, width - descriptionX), (float) rowHeight),
                    juce::Justification::centredLeft, true);

        y += (float) rowHeight;
    }
}

//==============================================================================
ShortcutSheet::ShortcutSheet (juce::String title, juce::String description)
{
    // The sheet takes keyboard focus so that keyPressed receives Escape.
    setTitleAndDescription (*this, title, description);
    setWantsKeyboardFocus (true);
    setTooltip (
        juce::String::fromUTF8 ("KEYBOARD SHORTCUTS \xe2\x80\x94 gesture and key guide; Esc or click outside closes"));

    // The list is a member, so the viewport is told not to own or delete it.
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (scrollBarThickness);

    auto& scrollBar = viewport.getVerticalScrollBar();
    scrollBar.setColour (juce::ScrollBar::thumbColourId, footerColour);
    scrollBar.setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    scrollBar.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);

    addAndMakeVisible (viewport);
}

// Detaches the list before the members are destroyed, so the viewport no longer points at it.
ShortcutSheet::~ShortcutSheet() { viewport.setViewedComponent (nullptr, false); }

// Example: "SHIFT + wheel" gives a SHIFT key cap, a plain "+" and a plain "wheel"; "ARROWS" is a
// cap, and "Drag" is plain.
std::vector<ShortcutSheet::KeyToken> ShortcutSheet::splitKeyText (const juce::String& keyText)
{
    std::vector<KeyToken> tokens;

    for (const auto& word : juce::StringArray::fromTokens (keyText, " ", {}))
    {
        // Words with lower-case letters ("wheel", "Double-click"), the "+" joining keys and the "/" between two
        // ways are plain text.
        const auto plain =
            word.isEmpty() || word == "+" || word == "/" || word.containsAnyOf ("abcdefghijklmnopqrstuvwxyz");
        tokens.push_back ({ word, ! plain });
    }

    return tokens;
}

float ShortcutSheet::getTokenWidth (const KeyToken& token)
{
    // Key caps add 12 pixels around their text, which is centred in the box.
    if (token.keyCap)
        return keyCapFont().getStringWidthFloat (token.text) + 12.0f;

    return plainTokenFont().getStringWidthFloat (token.text);
}

void ShortcutSheet::setRows (const std::vector<ShortcutRow>& rows)
{
    list.rows = rows;

    // Before the sheet has a width, layout waits for its first resize.
    if (getWidth() > 0)
        resized();

    list.repaint();
}

void ShortcutSheet::dismiss()
{
    setVisible (false);

    if (onDismiss)
    {
        // The callback is copied before it runs, so the function stays alive even if it reassigns
        // or clears onDismiss.
        const auto callback = onDismiss;
        callback();
    }
}

void ShortcutSheet::mouseDown (const juce::MouseEvent& e)
{
    // Clicks inside the viewport go to the list, not here. A click on the card's border bands is
    // ignored; anywhere else on the overlay closes the sheet.
    if (! panelBounds.contains (e.getPosition()))
        dismiss();
}

bool ShortcutSheet::keyPressed (const juce::KeyPress& key)
{
    // Only a bare Escape closes the sheet; any other key returns false and passes on to the
    // parent.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown())
    {
        dismiss();
        return true;
    }

    return false;
}

void ShortcutSheet::parentSizeChanged()
{
    // Keeps the overlay covering the parent's whole area as the parent resizes.
    if (auto* parent = getParentComponent())
        setBounds (0, 0, parent->getWidth(), parent->getHeight());
}

void ShortcutSheet::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The card is 60 pixels narrower than the sheet, within 280 to 620. A 500-wide sheet gives
    // 440; below 340 wide, the 280 minimum overflows the sheet.
    const auto panelWidth = std::max (280, std::min (620, w - 60));
    // The 72 pixels are the 40-pixel title band above the list and the 32 below it for the footer.
    const auto contentHeight = list.getContentHeight() + 72;
    // The card fits its content up to 80% of the sheet and is never under 97 pixels. Content of
    // 162 asks for 234, capped at 200 in a 250-high sheet.
    const auto panelHeight = std::max (97, std::min (contentHeight, (int) (0.8 * h)));

    panelBounds = { (w - panelWidth) / 2, (h - panelHeight) / 2, panelWidth, panelHeight };

    const auto viewWidth = std::max (0, panelWidth - 44);
    // The viewport is inset 22 pixels at each side and 40 from the top, leaving the 32-pixel
    // footer band below.
    viewport.setBounds (panelBounds.getX() + 22, panelBounds.getY() + 40, viewWidth, panelHeight - 72);

    // The key column is measured again on every layout, so rows given by setRows are sized before
    // painting.
    list.keyColumnWidth = measureKeyColumn (list.rows);
    // The list is narrower than the viewport by the scroll bar plus 2 pixels, so the bar covers no
    // text, and it is at least 50 wide. Its height is the whole content, so the viewport scrolls
    // when the card height is capped.
    list.setSize (std::max (50, viewWidth - viewport.getScrollBarThickness() - 2), list.getContentHeight());
    repaint();
}

void ShortcutSheet::paint (juce::Graphics& g)
{
    // Dims the whole parent area beneath the card.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x8C));

    const auto card = panelBounds.toFloat();
    const auto x = card.getX(), y = card.getY(), w = card.getWidth(), h = card.getHeight();

    juce::Path path;
    path.addRoundedRectangle (card, 10.0f);

    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x80), 22, { 0, 8 }).drawForPath (g, path);

    g.setGradientFill (juce::ColourGradient (glass::panel.brighter (0.05f).withAlpha ((juce::uint8) 0xFB), x + w / 2.0f,
                                             y, glass::base.withAlpha ((juce::uint8) 0xFB), x + w / 2.0f, y + h,
                                             false));
    g.fillPath (path);

    {
        // A faint light along the card's top edge.
        const juce::Graphics::ScopedSaveState state (g);
        // Clipping to the rounded card keeps the highlight inside its corners.
        g.reduceClipRegion (path);
        g.setColour (glass::textPrimary.withAlpha ((juce::uint8) 0x0E));
        g.fillRect (juce::Rectangle<float> (x + 6.0f, y + 0.8f, w - 12.0f, 1.0f));
    }

    g.setColour (glass::outline);
    g.strokePath (path, juce::PathStrokeType (1.0f));

    g.setColour (glass::textMuted);
    g.setFont (makeUiFont (11.0f, true).withExtraKerningFactor (0.22f));
    g.drawText ("KEYBOARD SHORTCUTS",
                juce::Rectangle<float> (x + 22.0f, y + 14.0f, std::max (0.0f, w - 44.0f),
                                        std::max (0.0f, std::min (h, 40.0f) - 14.0f)),
                juce::Justification::centredLeft, true);

    // The title and footer bands are clamped to the card height, and max(0, …) keeps their
    // rectangles from going negative.
    const auto footerHeight = std::min (h, 32.0f);
    g.setColour (footerColour);
    g.setFont (makeUiFont (9.5f, true).withExtraKerningFactor (0.1f));
    g.drawText ("ESC OR CLICK OUTSIDE TO CLOSE",
                juce::Rectangle<float> (x + 22.0f, y + h - footerHeight, std::max (0.0f, w - 44.0f),
                                        std::max (0.0f, footerHeight - 14.0f)),
                juce::Justification::centredLeft, true);
}

} // namespace ostryn4::ui
