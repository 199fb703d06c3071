#pragma once

#include "ui/ShortcutList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace ostryn4::ui
{

/** A full-size overlay that dims its parent and shows the shortcut rows on a glass card, grouped by section, with
    the keys drawn as key caps. Escape or a click outside the card closes it. */
class ShortcutSheet : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** One blank-separated word of a row's key text: a key cap, or plain text such as "+" or "wheel". */
    struct KeyToken
    {
        juce::String text;
        bool keyCap;
    };

    /** The scrolled list of rows inside the card. */
    class ListComponent : public juce::Component
    {
    public:
        ~ListComponent() override;

        /** Headers of 24 px (34 after the first content), rows of 25 px and 4 px at the end. */
        int getContentHeight() const;

        void paint (juce::Graphics& g) override;

        std::vector<ShortcutRow> rows;
        int keyColumnWidth = 150;
    };

    ShortcutSheet (juce::String title, juce::String description);
    ~ShortcutSheet() override;

    /** Shows a copy of these rows, laid out again when the sheet has a size. */
    void setRows (const std::vector<ShortcutRow>& rows);

    /** Hides the sheet and tells the owner. */
    void dismiss();

    juce::Rectangle<int> getPanelBounds() const noexcept { return panelBounds; }
    const ListComponent& getList() const noexcept { return list; }
    const juce::Viewport& getViewport() const noexcept { return viewport; }

    static std::vector<KeyToken> splitKeyText (const juce::String& keyText);

    /** Width of one token as drawn, without the gap that follows it. */
    static float getTokenWidth (const KeyToken& token);

    std::function<void()> onDismiss;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void parentSizeChanged() override;

private:
    juce::Rectangle<int> panelBounds;
    juce::Viewport viewport;
    ListComponent list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShortcutSheet)
};

} // namespace ostryn4::ui
