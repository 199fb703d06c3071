/*
 * Drives the preset manager's dialogs through real alert windows and checks what each one shows,
 * which keys confirm or cancel it, and what ends up in the presets folder. Each test starts an
 * action on the fixture's manager, finds the window by its title with waitForDialog and answers it
 * with press, so results are checked only after the window has acted. The last test destroys the
 * manager and then the window's owner and its look-and-feel, in the editor's order, while dialogs
 * are still open.
 */
#include "PresetUiSupport.h"

using namespace ondrel::presets;
using namespace preset_testing;

namespace
{
using PresetDialogs = PresetWindowFixture;

// Reads a saved file back and returns its stored "mix" value, or -1 when the file has no such
// parameter; a parse failure is also recorded as a test failure.
float storedMix (const fs::path& file)
{
    PresetData data;
    EXPECT_EQ (parsePreset (readBytes (file), "Qfn2", data).code, 0);

    for (const auto& p : data.params)
        if (p.id == "mix")
            return p.value;

    return -1.0f;
}
} // namespace

TEST_F (PresetDialogs, NameDialogConfirmsWithReturnCancelsWithEscapeAndLimitsLength)
{
    juce::StringArray received;

    // Both keys run the same checks: Return confirms and Escape cancels, so the callback should
    // fire once, for the Return pass only.
    for (const int key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        manager->showNameDialog ("Save preset", "Name this preset:", "Start", "Save",
                                 [&received] (const juce::String& text) { received.add (text); });

        auto* window = waitForDialog ("Save preset");
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (&window->getLookAndFeel(), ownLook.get());
        EXPECT_EQ (messageOf (*window), "Name this preset:");
        EXPECT_EQ (buttonTexts (*window), juce::StringArray ({ "Save", "Cancel" }));

        auto* editor = window->getTextEditor ("name");
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getText(), "Start");
        // A false result means the editor leaves the key unhandled, so it travels up to the
        // window, where Return and Escape work the buttons.
        EXPECT_FALSE (editor->keyPressed (juce::KeyPress (key))) << "the key must reach the window's buttons";

        // Selecting everything first makes the 70 inserted characters replace "Start"; the editor
        // keeps only 64 of them, the longest name the dialog allows.
        editor->setHighlightedRegion ({ 0, editor->getTotalNumChars() });
        editor->insertTextAtCaret (juce::String::repeatedString ("x", 70));
        EXPECT_EQ (editor->getText().length(), 64);

        ASSERT_TRUE (press (window, key));
    }

    // A single entry of 64 characters shows that the Escape pass never called back and the Return
    // pass delivered the shortened text.
    EXPECT_EQ (received.joinIntoString ("|"), juce::String::repeatedString ("x", 64));
}

TEST_F (PresetDialogs, SavingWithoutANameShowsTheReason)
{
    // A name of spaces only counts as empty, so nothing is written and the error dialog gives the
    // reason.
    manager->saveWithName ("   ");

    auto* window = waitForDialog ("Could not save preset");
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (messageOf (*window), "A preset needs a name.");
    EXPECT_EQ (buttonTexts (*window), juce::StringArray ("OK"));
    EXPECT_EQ (&window->getLookAndFeel(), ownLook.get());
    EXPECT_TRUE (press (window, juce::KeyPress::returnKey));
    EXPECT_TRUE (folderListing (folder).empty());
}

TEST_F (PresetDialogs, ReplacingAsksFirstAndSavesTheSettingsOfThatMoment)
{
    auto& mix = *processor.apvts.getParameter ("mix");
    mix.setValueNotifyingHost (0.2f);
    ASSERT_EQ (manager->savePreset ("Warm Glue", false).code, 0);
    const auto file = folder / "Warm Glue.odpreset";
    const auto original = readBytes (file);

    mix.setValueNotifyingHost (0.6f);
    // The lower-case name still matches the existing file, and the question quotes the stored
    // spelling.
    manager->saveWithName ("warm glue");
    auto* window = waitForDialog ("Replace preset?");
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (messageOf (*window),
               "A preset called \"Warm Glue\" already exists. Replace it with the current settings?");
    EXPECT_EQ (buttonTexts (*window), juce::StringArray ({ "Replace", "Cancel" }));
    ASSERT_TRUE (press (window, juce::KeyPress::escapeKey));
    // Cancelling leaves the file byte for byte as first saved, with mix at 0.2.
    EXPECT_EQ (readBytes (file), original);

    manager->saveWithName ("Warm Glue");
    window = waitForDialog ("Replace preset?");
    ASSERT_NE (window, nullptr);
    // Changing mix while the question is open shows that the settings are captured when the user
    // confirms, not when the dialog opened; the file must hold the value set here.
    mix.setValueNotifyingHost (0.8f);
    ASSERT_TRUE (press (window, juce::KeyPress::returnKey));
    EXPECT_EQ (storedMix (file), mix.getValue());
    EXPECT_EQ (manager->currentPresetName, "Warm Glue");
}

TEST_F (PresetDialogs, RenameAndDeleteFlows)
{
    ASSERT_EQ (manager->savePreset ("Alpha", false).code, 0);
    ASSERT_EQ (manager->savePreset ("Beta", false).code, 0);

    manager->showRenameDialog (entry ("Alpha"));
    auto* window = waitForDialog ("Rename preset");
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (messageOf (*window), "New name:");
    EXPECT_EQ (window->getTextEditorContents ("name"), "Alpha");
    EXPECT_EQ (buttonTexts (*window), juce::StringArray ({ "Rename", "Cancel" }));
    window->getTextEditor ("name")->setText ("Gamma");
    ASSERT_TRUE (press (window, juce::KeyPress::returnKey));
    EXPECT_EQ (folderListing (folder), (std::vector<std::string> { "Beta.odpreset", "Gamma.odpreset" }));

    manager->showRenameDialog (entry ("Gamma"));
    window = waitForDialog ("Rename preset");
    ASSERT_NE (window, nullptr);
    // "beta" clashes with "Beta" regardless of letter case, so the rename fails and the error
    // quotes the existing preset as stored.
    window->getTextEditor ("name")->setText ("beta");
    ASSERT_TRUE (press (window, juce::KeyPress::returnKey));
    window = waitForDialog ("Could not rename preset");
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (messageOf (*window), "A preset called \"Beta\" already exists.");
    ASSERT_TRUE (press (window, juce::KeyPress::returnKey));

    manager->showDeleteDialog (entry ("Gamma"));
    window = waitForDialog ("Delete preset?");
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (messageOf (*window), "Delete \"Gamma\"? This cannot be undone.");
    EXPECT_EQ (buttonTexts (*window), juce::StringArray ({ "Delete", "Cancel" }));
    // Escape cancels, so both files remain.
    ASSERT_TRUE (press (window, juce::KeyPress::escapeKey));
    EXPECT_EQ (folderListing (folder).size(), 2u);

    manager->showDeleteDialog (entry ("Gamma"));
    ASSERT_TRUE (press (waitForDialog ("Delete preset?"), juce::KeyPress::returnKey));
    EXPECT_EQ (folderListing (folder), std::vector<std::string> { "Beta.odpreset" });

    // Gamma is already gone, so confirming the delete ends in an error dialog rather than silent
    // success.
    manager->showDeleteDialog (entry ("Gamma"));
    ASSERT_TRUE (press (waitForDialog ("Delete preset?"), juce::KeyPress::returnKey));
    window = waitForDialog ("Could not delete preset");
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (messageOf (*window), "Could not delete the preset.");
    EXPECT_TRUE (press (window, juce::KeyPress::returnKey));
}

TEST_F (PresetDialogs, OpenWindowsAreRecordedAndClosedOnesDropped)
{
    // Two error windows opened one after the other are both recorded in openDialogs.
    manager->showError ("Could not load preset", "First.");
    manager->showError ("Could not load preset", "Second.");
    ASSERT_EQ (manager->openDialogs.size(), 2u);

    for (auto& dialog : manager->openDialogs)
        ASSERT_TRUE (press (dynamic_cast<juce::AlertWindow*> (dialog.getComponent()), juce::KeyPress::returnKey));

    // Opening another dialog drops the entries of the two windows closed above, leaving only the
    // new one.
    manager->showError ("Could not load preset", "Third.");
    ASSERT_EQ (manager->openDialogs.size(), 1u);
    EXPECT_EQ (messageOf (*dynamic_cast<juce::AlertWindow*> (manager->openDialogs[0].getComponent())), "Third.");
}

TEST_F (PresetDialogs, ClosingTheOwnerClosesDialogsWithoutActing)
{
    ASSERT_EQ (manager->savePreset ("Alpha", false).code, 0);

    bool acted = false;
    manager->showNameDialog ("Save preset", "Name this preset:", "Never", "Save",
                             [&acted] (const juce::String&) { acted = true; });
    manager->showDeleteDialog (entry ("Alpha"));
    ASSERT_NE (waitForDialog ("Delete preset?"), nullptr);

    // Copies the safe pointers so the windows can still be watched once the manager that held the
    // list is destroyed.
    std::vector<juce::Component::SafePointer<juce::Component>> windows (manager->openDialogs.begin(),
                                                                        manager->openDialogs.end());
    ASSERT_EQ (windows.size(), 2u);

    // The editor's order of destruction: the manager first, then the owner with its look-and-feel, all before the
    // message loop runs again.
    manager.reset();

    // The windows outlive the manager, but by now they no longer use the owner's look-and-feel,
    // which is about to be destroyed.
    for (auto& window : windows)
    {
        ASSERT_NE (window, nullptr);
        EXPECT_NE (&window->getLookAndFeel(), ownLook.get());
    }

    // The owner lets go of its look-and-feel before either of them is destroyed.
    owner->setLookAndFeel (nullptr);
    owner.reset();
    ownLook.reset();

    for (auto& window : windows)
        EXPECT_TRUE (waitUntilClosed (window));

    // Closing the windows this way runs neither the save callback nor the delete, so Alpha is
    // still on disk.
    EXPECT_FALSE (acted);
    EXPECT_EQ (folderListing (folder), std::vector<std::string> { "Alpha.odpreset" });
}
