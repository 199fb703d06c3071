#pragma once

#include "ui/SharedSettingsFile.h"
#include "ui/glass/GlassTooltip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ostryn4::ui
{

/** The editor's interface options: owns the tooltip window and adds the "OPTIONS" section ("Show tooltips",
    "Check for updates") and the shortcut sheet's item to the editor's options menu, keeping the choices in the
    shared settings file. Lives as a member of its owner component. Message thread only. */
class UiOptions
{
public:
    UiOptions (juce::Component* owner, int tooltipDelayMs, std::shared_ptr<detail::SharedSettingsFile> settings);
    ~UiOptions();

    /** Makes the tooltip window (parented to the owner) or deletes it. */
    void setTooltipsEnabled (bool shouldShowTooltips);
    bool areTooltipsEnabled() const noexcept { return tooltipWindow != nullptr; }
    GlassTooltipWindow* getTooltipWindow() const noexcept { return tooltipWindow.get(); }

    /** Adds the "OPTIONS" header, "Show tooltips" and "Check for updates"; their actions do nothing once the owner
        is gone. */
    void addOptionsSection (juce::PopupMenu& menu);

    /** Adds "Keyboard shortcuts…", which calls onChosen while the owner exists. */
    void addShortcutsItem (juce::PopupMenu& menu, std::function<void()> onChosen);

private:
    juce::Component* const owner;
    const int tooltipDelayMs;
    std::shared_ptr<detail::SharedSettingsFile> settings;
    std::unique_ptr<GlassTooltipWindow> tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE (UiOptions)
};

} // namespace ostryn4::ui
