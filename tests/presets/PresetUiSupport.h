#pragma once

#include "PresetTestSupport.h"

#include "plugin/PluginProcessor.h"
#include "presets/PresetManager.h"
#include "support/TestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

/** A window with its own look-and-feel that owns a preset manager, as the editor will, for tests that open the
    manager's dialogs and menu under the virtual display. */
namespace preset_testing
{
using ondrel::presets::PresetEntry;
using ondrel::presets::PresetManager;

struct PresetWindowFixture : ::testing::Test
{
    testing_support::ScopedTempFolder temp;
    fs::path folder = fs::path (temp.get().getFullPathName().toStdString()) / "presets";
    QuillfenAudioProcessor processor;
    std::unique_ptr<juce::LookAndFeel_V4> ownLook = std::make_unique<juce::LookAndFeel_V4>();
    std::unique_ptr<juce::Component> owner = std::make_unique<juce::Component>();
    std::unique_ptr<PresetManager> manager;

    void SetUp() override
    {
        owner->setLookAndFeel (ownLook.get());
        owner->setBounds (100, 100, 600, 400);
        owner->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        owner->setVisible (true);

        auto config = processor.makePresetManagerConfig();
        config.presetFolders = { folder.native() };
        manager = std::make_unique<PresetManager> (std::move (config), owner.get());
    }

    void TearDown() override
    {
        manager.reset();
        juce::PopupMenu::dismissAllActiveMenus();
        testing_support::runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });

        if (owner != nullptr)
            owner->setLookAndFeel (nullptr);

        owner.reset();
        ownLook.reset();
    }

    /** Waits for the top modal window to be an alert window with this title. */
    static juce::AlertWindow* waitForDialog (const juce::String& title)
    {
        juce::AlertWindow* found = nullptr;
        testing_support::runMessageLoopUntil (
            [&]
            {
            found = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            return found != nullptr && found->getName() == title && found->isShowing();
        });

        // Let the window settle (its text box applies its first text asynchronously) before a test types.
        for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }

        return found != nullptr && found->getName() == title ? found : nullptr;
    }

    static bool waitUntilClosed (juce::Component::SafePointer<juce::Component> window)
    {
        return testing_support::runMessageLoopUntil ([&window] { return window == nullptr; });
    }

    static juce::StringArray buttonTexts (juce::AlertWindow& window)
    {
        juce::StringArray texts;

        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                texts.add (button->getButtonText());

        return texts;
    }

    /** The message as the window tells assistive technology: "<title>. <message>". */
    static juce::String messageOf (juce::AlertWindow& window)
    {
        return window.getDescription().fromFirstOccurrenceOf (window.getName() + ". ", false, false);
    }

    /** Presses a key as the window's buttons see it, then waits for the window to go. */
    static bool press (juce::AlertWindow* window, int keyCode)
    {
        juce::Component::SafePointer<juce::Component> safe (window);
        return window != nullptr && static_cast<juce::Component*> (window)->keyPressed (juce::KeyPress (keyCode)) &&
               waitUntilClosed (safe);
    }

    PresetEntry entry (const std::string& name) { return { name, (folder / (name + ".odpreset")).native() }; }
};
} // namespace preset_testing
