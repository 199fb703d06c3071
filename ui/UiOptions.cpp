/*
 * Backs the editor's options menu. The items built here read the tooltip window and the settings
 * file when they are added. When chosen, they write the settings file and create or delete the
 * tooltip window.
 */
#include "ui/UiOptions.h"

#include "ui/SafeCallback.h"

namespace ostryn4::ui
{

UiOptions::UiOptions (juce::Component* ownerComponent, int delayMs,
                      std::shared_ptr<detail::SharedSettingsFile> settingsFile)
    : owner (ownerComponent)
    , tooltipDelayMs (delayMs)
    , settings (std::move (settingsFile))
{
}

UiOptions::~UiOptions()
{
    // The tooltip window is deleted before this object drops its share of the settings file.
    tooltipWindow.reset();
    settings.reset();
}

void UiOptions::setTooltipsEnabled (bool shouldShowTooltips)
{
    if (shouldShowTooltips)
    {
        if (tooltipWindow == nullptr)
            tooltipWindow = std::make_unique<GlassTooltipWindow> (owner, tooltipDelayMs);

        return;
    }

    // The member is cleared before the window goes, so nothing reaches a half-deleted window through it.
    auto old = std::move (tooltipWindow);
    old.reset();
}

void UiOptions::addOptionsSection (juce::PopupMenu& menu)
{
    // Each action captures this pointer, so if the menu outlives the owner, and with it this
    // member object, the actions do nothing.
    const juce::Component::SafePointer<juce::Component> safeOwner (owner);

    menu.addSectionHeader ("OPTIONS");

    menu.addItem ("Show tooltips", true, tooltipWindow != nullptr,
                  [this, safeOwner]
                  {
        if (safeOwner == nullptr)
            return;

        // The new state comes from the window as it is when the item is chosen, not from the tick
        // the menu showed.
        const auto on = tooltipWindow == nullptr;

        if (settings != nullptr)
            settings->setValue ("showTooltips", on);

        setTooltipsEnabled (on);
    });

    // The item writes the opposite of what the menu showed, even if the file changed while it was open.
    const auto checked = settings == nullptr || settings->getBoolValue ("checkForUpdates", true);

    menu.addItem ("Check for updates", true, checked,
                  [this, safeOwner, checked]
                  {
        if (safeOwner != nullptr && settings != nullptr)
            settings->setValue ("checkForUpdates", ! checked);
    });
}

void UiOptions::addShortcutsItem (juce::PopupMenu& menu, std::function<void()> onChosen)
{
    // The owner is watched through a SafePointer, which goes to SafeCallback together with
    // onChosen.
    menu.addItem (juce::String::fromUTF8 ("Keyboard shortcuts\xe2\x80\xa6"), true, false,
                  SafeCallback { juce::Component::SafePointer<juce::Component> (owner), std::move (onChosen) });
}

} // namespace ostryn4::ui
