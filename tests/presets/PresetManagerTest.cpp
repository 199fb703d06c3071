/*
 * Runs the preset manager against the real processor with its presets in a temporary folder,
 * covering the config the processor supplies, exact save and load of every parameter, how loading
 * repairs hand-made files, the hooks around a load, and the rules for saving, renaming and
 * deleting. Tests call savePreset, loadUserPreset, renamePreset and deletePreset directly and then
 * inspect the folder listing, the header names inside files, parameter values, currentPresetName
 * and the number of onPresetsChanged calls. Hand-made files are written with serialised, so a test
 * chooses exactly which parameters a file holds.
 */
#include "PresetTestSupport.h"

#include "plugin/PluginProcessor.h"
#include "presets/AtomicFile.h"
#include "presets/PresetManager.h"
#include "presets/PresetStore.h"
#include "support/TestHelpers.h"

#include <cerrno>
#include <map>
#include <thread>

using namespace ondrel::presets;
using namespace preset_testing;

namespace
{
/** A real processor with a preset manager that keeps its presets in a temporary folder. */
struct PresetManagerTest : ::testing::Test
{
    testing_support::ScopedTempFolder temp;
    fs::path folder = fs::path (temp.get().getFullPathName().toStdString()) / "presets";
    QuillfenAudioProcessor processor;
    std::unique_ptr<PresetManager> manager;
    // Counts onPresetsChanged calls: in these tests successful saves and deletes add to it, while
    // refused or failed operations leave it unchanged.
    int changes = 0;

    void SetUp() override { makeManager (processor.makePresetManagerConfig()); }

    void makeManager (PresetManagerConfig config)
    {
        // An empty folder list falls back to the test folder, except when the product name is
        // "..", which keeps the list empty so the manager has no place for presets.
        if (config.presetFolders.empty() && config.productName != "..")
            config.presetFolders = { folder.native() };

        manager.reset();
        manager = std::make_unique<PresetManager> (std::move (config), nullptr);
        manager->onPresetsChanged = [this] { ++changes; };
    }

    juce::RangedAudioParameter& parameter (const juce::String& id) { return *processor.apvts.getParameter (id); }

    std::vector<float> values()
    {
        std::vector<float> result;

        for (auto* p : processor.getParameters())
            result.push_back (p->getValue());

        return result;
    }

    void setAll (const std::function<float (int)>& valueForIndex)
    {
        int i = 0;

        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (valueForIndex (i++));
    }

    PresetEntry entry (const std::string& fileName)
    {
        // Strips the 9 characters of ".odpreset", so "Alpha.odpreset" becomes the entry named
        // "Alpha" with its full path.
        return { fileName.substr (0, fileName.size() - 9), (folder / fileName).native() };
    }

    std::string storedName (const std::string& fileName)
    {
        std::string code, name;
        size_t position = 0;
        // The result is ignored: a file whose header does not parse gives an empty name, which
        // SaveAndRenameNeverTakeAnotherPresetsFile uses to mark files that are not presets.
        parsePresetHeader (readBytes (folder / fileName), position, code, name);
        return name;
    }

    // The file holds only the given parameters, in the given order, under the name "Hand Made", so
    // a test controls exactly what a load sees.
    void writeHandMade (const std::string& fileName, std::vector<PresetParam> params)
    {
        PresetData data;
        data.productCode = "Qfn2";
        data.name = "Hand Made";
        data.params = std::move (params);
        writeBytes (folder / fileName, serialised (data));
    }
};

/** Every rename fails, so no file can be replaced. */
struct NothingCanBeWritten : ReplaceFileSteps
{
    // Returning EACCES from both kinds of rename makes each replacement fail; the sleep does
    // nothing, so any pause the replace steps ask for takes no time.
    int renameReplacing (const fs::path&, const fs::path&) override { return EACCES; }
    int renameNoReplace (const fs::path&, const fs::path&) override { return EACCES; }
    void sleepMilliseconds (int) override {}
};
} // namespace

TEST_F (PresetManagerTest, ProcessorConfigAndItsMove)
{
    auto config = processor.makePresetManagerConfig();
    EXPECT_EQ (config.processor, &processor);
    EXPECT_EQ (config.productCode, "Qfn2");
    EXPECT_EQ (config.productName, "Quillfen");
    EXPECT_TRUE (config.excludedParameterIds.empty());
    EXPECT_TRUE (config.presetFolders.empty());
    EXPECT_TRUE (config.beforeLoad && config.afterLoad);
    EXPECT_FALSE (config.skipParameterOnLoad || config.addExtras || config.applyExtras);

    PresetManagerConfig moved (std::move (config));
    EXPECT_EQ (moved.processor, &processor);
    // Moving the config leaves the source empty: no processor, no names and no callbacks.
    EXPECT_EQ (config.processor, nullptr);
    EXPECT_TRUE (config.productCode.empty() && config.productName.empty());
    EXPECT_FALSE (config.beforeLoad || config.afterLoad);

    // Without explicit folders the per-user folder of the product is used.
    ScopedEnvironment xdg ("XDG_CONFIG_HOME", fs::path (temp.get().getFullPathName().toStdString()).native());
    // No folder is configured here, so the file lands in the product's folder under the
    // XDG_CONFIG_HOME set above.
    PresetManager defaultFolders (std::move (moved), nullptr);
    ASSERT_EQ (defaultFolders.savePreset ("Home", false).code, 0);
    EXPECT_TRUE (fs::exists (fs::path (temp.get().getFullPathName().toStdString()) / "Ondrel Audio" / "Presets" /
                             "Quillfen" / "Home.odpreset"));
}

TEST_F (PresetManagerTest, SaveAndLoadBringEveryParameterBackExactly)
{
    // With the processor's own config, every parameter is storable.
    ASSERT_EQ (manager->getStorableParameters().size(), (size_t) numParameters);

    juce::Random random (1234);
    // A fixed seed gives the same random values on every run.
    setAll ([&random] (int) { return random.nextFloat(); });
    const auto saved = values();

    ASSERT_EQ (manager->savePreset ("Round Trip", false).code, 0);
    const auto firstFile = readBytes (folder / "Round Trip.odpreset");

    // Resetting to defaults first proves that the load restores the values; the ASSERT_NE guards
    // against random values that happen to equal the defaults.
    setAll ([this] (int i) { return processor.getParameters()[i]->getDefaultValue(); });
    ASSERT_NE (values(), saved);

    ASSERT_EQ (manager->loadUserPreset (entry ("Round Trip.odpreset")).code, 0);
    EXPECT_EQ (values(), saved);

    // Saving the loaded settings again writes the same bytes.
    ASSERT_EQ (manager->savePreset ("Round Trip", true).code, 0);
    // Identical bytes show that loading sets each value exactly and that saving is deterministic.
    EXPECT_EQ (readBytes (folder / "Round Trip.odpreset"), firstFile);
}

TEST_F (PresetManagerTest, LoadFillsGapsClampsAndSnaps)
{
    // Out-of-range values, a value between steps, an unknown ID and missing parameters all occur
    // in one file.
    writeHandMade ("Hand Made.odpreset", { { "mix", 1.5f },
                                           { "outputTrim", -0.5f },
                                           { "harmOs", 0.3f },
                                           { "band2_ratio", 0.25f },
                                           { "noSuchParameter", 0.7f } });

    // Every parameter starts at 0.9, so those absent from the file can be seen returning to their
    // defaults instead of staying put.
    setAll ([] (int) { return 0.9f; });
    ASSERT_EQ (manager->loadUserPreset (entry ("Hand Made.odpreset")).code, 0);

    // 1.5 is clamped to 1.0 and -0.5 to 0.0; harmOs at 0.3 lands on the step 0.5, and the unknown
    // ID is ignored.
    EXPECT_EQ (parameter ("mix").getValue(), 1.0f);
    EXPECT_EQ (parameter ("outputTrim").getValue(), 0.0f);
    EXPECT_EQ (parameter ("harmOs").getValue(), 0.5f) << "a value between two steps lands on a step";
    EXPECT_EQ (parameter ("band2_ratio").getValue(),
               PresetManager::snapToLegalNormalised (parameter ("band2_ratio"), 0.25f));

    // Parameters absent from the file go back to their defaults.
    for (const auto* id : { "harmIn", "xover3", "band6_thresh", "band1_detector", "band4_on", "band5_solo" })
        EXPECT_EQ (parameter (id).getValue(), parameter (id).getDefaultValue()) << id;
}

TEST_F (PresetManagerTest, ProcessorCallbacksBracketTheLoad)
{
    std::vector<std::string> calls;
    bool resetRequestedWhileSetting = false;

    auto config = processor.makePresetManagerConfig();
    // The processor's own hooks are kept and called from the wrappers, so the load behaves as
    // usual while the order of calls is recorded.
    auto before = std::move (config.beforeLoad);
    auto after = std::move (config.afterLoad);
    config.beforeLoad = [&, before]
    {
        calls.push_back ("before");
        before();
    };
    config.afterLoad = [&, after]
    {
        calls.push_back ("after");
        after();
    };
    // Called for each parameter, including those absent from the file; returning false lets every
    // one be set.
    config.skipParameterOnLoad = [&] (const std::string&)
    {
        calls.push_back ("set");
        // Samples the engine's reset flag while values are being set, to show that no reset is
        // requested in the middle of the load.
        resetRequestedWhileSetting = resetRequestedWhileSetting || processor.engine.resetRequested.load();
        return false;
    };
    makeManager (std::move (config));

    juce::String loadedName;
    manager->onPresetLoaded = [&] (const juce::String& name) { loadedName = name; };

    writeHandMade ("Hand Made.odpreset", { { "band1_thresh", parameter ("band1_thresh").convertTo0to1 (-30.0f) },
                                           { "band4_thresh", parameter ("band4_thresh").convertTo0to1 (-42.5f) } });
    // Cleared so that a reset request seen afterwards can only come from this load.
    processor.engine.resetRequested.store (false);

    ASSERT_EQ (manager->loadUserPreset (entry ("Hand Made.odpreset")).code, 0);

    // One "set" for each parameter, between exactly one "before" and one "after".
    ASSERT_EQ (calls.size(), (size_t) numParameters + 2);
    EXPECT_EQ (calls.front(), "before");
    EXPECT_EQ (calls.back(), "after");
    EXPECT_FALSE (resetRequestedWhileSetting);
    // A reset is requested by the time the load returns, though never while values were being set.
    EXPECT_TRUE (processor.engine.resetRequested.load());
    EXPECT_FLOAT_EQ (processor.getThresholdSnapshot (0), -30.0f);
    EXPECT_FLOAT_EQ (processor.getThresholdSnapshot (3), -42.5f);
    // Snapshot indices start at 0, so 0 is band1 and 3 is band4; band2 is absent from the file and
    // shows the default of -18.
    EXPECT_FLOAT_EQ (processor.getThresholdSnapshot (1), -18.0f);
    EXPECT_EQ (loadedName, "Hand Made");
    EXPECT_EQ (manager->currentPresetName, "Hand Made");
}

TEST_F (PresetManagerTest, LoadingWithLinkAllOnKeepsEachBandsOwnValues)
{
    writeHandMade ("Per Band.odpreset", { { "band1_thresh", parameter ("band1_thresh").convertTo0to1 (-30.0f) },
                                          { "band2_thresh", parameter ("band2_thresh").convertTo0to1 (-12.0f) },
                                          { "band3_ratio", parameter ("band3_ratio").convertTo0to1 (9.0f) } });
    // With linking on, setting one band's threshold moves the others; the load must still give
    // each band its own value from the file.
    processor.setLinkAll (true);

    ASSERT_EQ (manager->loadUserPreset (entry ("Per Band.odpreset")).code, 0);

    const auto plain = [this] (const char* id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); };
    EXPECT_NEAR (plain ("band1_thresh"), -30.0f, 1.0e-4f);
    EXPECT_NEAR (plain ("band2_thresh"), -12.0f, 1.0e-4f);
    // band4's threshold and band1's ratio are absent from the file and keep their defaults of -18
    // and 4.
    EXPECT_NEAR (plain ("band4_thresh"), -18.0f, 1.0e-4f);
    EXPECT_NEAR (plain ("band3_ratio"), 9.0f, 1.0e-4f);
    EXPECT_NEAR (plain ("band1_ratio"), 4.0f, 1.0e-4f);

    // Linking works again afterwards, measured from the loaded thresholds.
    parameter ("band1_thresh").setValueNotifyingHost (parameter ("band1_thresh").convertTo0to1 (-36.0f));
    // Moving band1 from -30 to -36 shifts band2 by the same -6, from -12 to -18, so linking works
    // from the loaded values.
    EXPECT_NEAR (plain ("band2_thresh"), -18.0f, 1.0e-4f);
}

TEST_F (PresetManagerTest, SavingAnExistingNameNeedsOverwrite)
{
    // The name is trimmed before use, both for the file and for currentPresetName.
    ASSERT_EQ (manager->savePreset ("  Warm Glue  ", false).code, 0);
    EXPECT_EQ (manager->currentPresetName, "Warm Glue");
    EXPECT_EQ (folderListing (folder), std::vector<std::string> { "Warm Glue.odpreset" });
    EXPECT_EQ (changes, 1);

    // An existing name in any letter case is refused with code 11 unless overwrite is set, and the
    // message quotes the stored spelling.
    for (const auto* name : { "Warm Glue", "warm GLUE" })
    {
        const auto result = manager->savePreset (name, false);
        EXPECT_EQ (result.code, 11) << name;
        EXPECT_EQ (result.message, "A preset called \"Warm Glue\" already exists.") << name;
    }

    EXPECT_EQ (changes, 1);

    // The same preset in other letter case replaces the file rather than adding a second one.
    parameter ("mix").setValueNotifyingHost (0.25f);
    // Overwriting in another letter case replaces the one file, renaming it to the new spelling
    // and storing that spelling in its header.
    ASSERT_EQ (manager->savePreset ("warm glue", true).code, 0);
    EXPECT_EQ (folderListing (folder), std::vector<std::string> { "warm glue.odpreset" });
    EXPECT_EQ (storedName ("warm glue.odpreset"), "warm glue");
    EXPECT_EQ (manager->currentPresetName, "warm glue");

    ASSERT_EQ (manager->savePreset ("Cold Glue", false).code, 0);
    EXPECT_EQ (folderListing (folder), (std::vector<std::string> { "Cold Glue.odpreset", "warm glue.odpreset" }));
    // Three successful saves gave three notifications; the two refusals added none.
    EXPECT_EQ (changes, 3);
}

TEST_F (PresetManagerTest, SaveAndRenameNeverTakeAnotherPresetsFile)
{
    // File name -> the name in its header; an empty name stands for a file that is no preset. Copied-in files can
    // differ from each other only in letter case, which this file system keeps apart.
    using Files = std::map<std::string, std::string>;
    using Action = std::function<PresetResult()>;

    // Each helper wraps one call as an Action, so cases can be listed as data and run once the
    // folder is set up.
    const auto save = [this] (const char* name, bool overwrite) -> Action
    { return [=, this] { return manager->savePreset (name, overwrite); }; };
    const auto rename = [this] (const char* fileName, const char* from, const char* to) -> Action {
        return [=, this] { return manager->renamePreset ({ from, (folder / fileName).native() }, to); };
    };
    const auto taken = [] (const std::string& name) { return "A preset called \"" + name + "\" already exists."; };

    // In twoAs the file names differ only in letter case, and A_.odpreset holds "A?", a different
    // preset from "a_"; in fooAndBar the file names do not match the names inside.
    const Files twoAs { { "A_.odpreset", "A?" }, { "a_.odpreset", "a_" } };
    const Files fooAndBar { { "x.odpreset", "Foo" }, { "X.odpreset", "Bar" } };

    struct Case
    {
        const char* what;
        Files before;
        Action action;
        int code;
        std::string message;
        Files after;
    };
    // A file counts as the same preset only when its header name matches; the same name in other
    // letter case is replaced, a file that is not a preset is kept beside the new one, and a
    // target held by another preset refuses the rename, quoting that preset's name.
    const Case cases[] {
        { "replacing a_ leaves A? alone", twoAs, save ("a_", true), 0, "", twoAs },
        { "saving a_ asks about a_ only", twoAs, save ("a_", false), 11, taken ("a_"), twoAs },
        { "a_ beside A? is a preset of its own", { { "A_.odpreset", "A?" } }, save ("a_", false), 0, "", twoAs },
        { "a file that is no preset is not replaced",
          { { "A_.odpreset", "" } },
          save ("a_", true),
          0,
          "",
          { { "A_.odpreset", "" }, { "a_.odpreset", "a_" } } },
        { "an older copy of the same preset goes",
          { { "A_.odpreset", "A_" } },
          save ("a_", true),
          0,
          "",
          { { "a_.odpreset", "a_" } } },
        { "renaming Foo to X is refused while X holds Bar", fooAndBar, rename ("x.odpreset", "Foo", "X"), 11,
          taken ("Bar"), fooAndBar },
        { "renaming Foo to x is refused while X holds x",
          { { "Foo.odpreset", "Foo" }, { "X.odpreset", "x" } },
          rename ("Foo.odpreset", "Foo", "x"),
          11,
          taken ("x"),
          { { "Foo.odpreset", "Foo" }, { "X.odpreset", "x" } } },
        { "renaming Foo to a_ beside A?",
          { { "x.odpreset", "Foo" }, { "A_.odpreset", "A?" } },
          rename ("x.odpreset", "Foo", "a_"),
          0,
          "",
          twoAs },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from an empty folder; files with an empty name are given bytes that are
        // not a preset.
        fs::remove_all (folder);

        for (const auto& [fileName, name] : c.before)
            name.empty() ? writeBytes (folder / fileName, "no preset") : (void) writePreset (folder, fileName, name);

        const auto result = c.action();
        EXPECT_EQ (result.code, c.code);
        EXPECT_EQ (result.message, c.message);

        Files after;

        // The map is rebuilt from disk, so the check covers both the file names and the names
        // stored inside them.
        for (const auto& fileName : folderListing (folder))
            after[fileName] = storedName (fileName);

        EXPECT_EQ (after, c.after);
    }
}

TEST_F (PresetManagerTest, SaveFailuresChangeNothing)
{
    writePreset (folder, "Kept.odpreset", "Kept");
    const auto kept = readBytes (folder / "Kept.odpreset");

    {
        NothingCanBeWritten steps;
        ScopedReplaceFileSteps scoped (steps);
        // The replacement fails with code 3 and its message.
        const auto result = manager->savePreset ("Kept", true);
        EXPECT_EQ (result.code, 3);
        EXPECT_EQ (result.message, "Could not write the preset. Check the presets folder and free space.");
    }

    // The old file is untouched and nothing else is left in the folder.
    EXPECT_EQ (readBytes (folder / "Kept.odpreset"), kept);
    EXPECT_EQ (folderListing (folder), std::vector<std::string> { "Kept.odpreset" });

    const auto empty = manager->savePreset ("   ", false);
    EXPECT_EQ (empty.code, 1);
    EXPECT_EQ (empty.message, "A preset needs a name.");

    auto noFolder = processor.makePresetManagerConfig();
    noFolder.productName = "..";
    // makeManager keeps the folder list empty for "..", so there is nowhere to save: code 2.
    makeManager (std::move (noFolder));
    const auto nowhere = manager->savePreset ("Anything", false);
    EXPECT_EQ (nowhere.code, 2);
    EXPECT_EQ (nowhere.message, "Could not find a place to keep presets.");

    auto otherProduct = processor.makePresetManagerConfig();
    // addExtras runs before anything is written, so changing the product code there makes the save
    // fail with code 9.
    otherProduct.addExtras = [] (PresetData& data) { data.productCode = "Othr"; };
    makeManager (std::move (otherProduct));
    EXPECT_EQ (manager->savePreset ("Anything", false).code, 9);

    // None of these failures set a current preset name or sent a notification.
    EXPECT_EQ (manager->currentPresetName, "");
    EXPECT_EQ (changes, 0);
}

TEST_F (PresetManagerTest, RenameKeepsStoredValuesAndTracksTheCurrentPreset)
{
    parameter ("mix").setValueNotifyingHost (0.3f);
    const auto savedMix = parameter ("mix").getValue();
    ASSERT_EQ (manager->savePreset ("Alpha", false).code, 0);
    ASSERT_EQ (manager->savePreset ("Beta", false).code, 0);
    parameter ("mix").setValueNotifyingHost (0.9f);

    // Renaming another preset leaves the current name alone.
    ASSERT_EQ (manager->renamePreset (entry ("Alpha.odpreset"), " Gamma ").code, 0);
    // The surrounding spaces of " Gamma " are trimmed, and Beta, saved last, stays current.
    EXPECT_EQ (manager->currentPresetName, "Beta");
    EXPECT_EQ (folderListing (folder), (std::vector<std::string> { "Beta.odpreset", "Gamma.odpreset" }));

    ASSERT_EQ (manager->loadUserPreset (entry ("Gamma.odpreset")).code, 0);
    // The renamed file keeps the value stored in Alpha (mix 0.3) rather than the current 0.9.
    EXPECT_EQ (parameter ("mix").getValue(), savedMix) << "values stay as stored, not captured anew";

    // A change of letter case rewrites the one file.
    ASSERT_EQ (manager->renamePreset (entry ("Gamma.odpreset"), "GAMMA").code, 0);
    // Gamma was just loaded, so it is current, and the current name follows the rename.
    EXPECT_EQ (folderListing (folder), (std::vector<std::string> { "Beta.odpreset", "GAMMA.odpreset" }));
    EXPECT_EQ (storedName ("GAMMA.odpreset"), "GAMMA");
    EXPECT_EQ (manager->currentPresetName, "GAMMA");

    // Codes here: 11 for a name already taken, 5 for a missing file, 6 for a path outside the
    // folder; none of them changes the listing.
    const auto taken = manager->renamePreset (entry ("GAMMA.odpreset"), "beta");
    EXPECT_EQ (taken.code, 11);
    EXPECT_EQ (taken.message, "A preset called \"Beta\" already exists.");

    const auto missing = manager->renamePreset (entry ("Nothing.odpreset"), "Other");
    EXPECT_EQ (missing.code, 5);
    EXPECT_EQ (missing.message, "The preset file is missing.");

    EXPECT_EQ (manager->renamePreset (entry ("Beta.odpreset"), "").message, "A preset needs a name.");
    // The path leaves the presets folder through "..", so it is refused with code 6.
    EXPECT_EQ (manager->renamePreset ({ "x", (folder / ".." / "x.odpreset").native() }, "y").code, 6);
    EXPECT_EQ (folderListing (folder), (std::vector<std::string> { "Beta.odpreset", "GAMMA.odpreset" }));
}

TEST_F (PresetManagerTest, DeleteTracksTheCurrentPresetAndReportsMissingFiles)
{
    ASSERT_EQ (manager->savePreset ("Alpha", false).code, 0);
    ASSERT_EQ (manager->savePreset ("Beta", false).code, 0);

    // Deleting another preset keeps the current name; deleting the current one clears it.
    ASSERT_EQ (manager->deletePreset (entry ("Alpha.odpreset")).code, 0);
    EXPECT_EQ (manager->currentPresetName, "Beta");

    ASSERT_EQ (manager->deletePreset (entry ("Beta.odpreset")).code, 0);
    EXPECT_EQ (manager->currentPresetName, "");
    EXPECT_TRUE (folderListing (folder).empty());
    // Two saves and two deletes.
    EXPECT_EQ (changes, 4);

    // A file that is already gone gives code 3 and no notification.
    const auto gone = manager->deletePreset (entry ("Beta.odpreset"));
    EXPECT_EQ (gone.code, 3);
    EXPECT_EQ (gone.message, "Could not delete the preset.");

    const auto outside = manager->deletePreset ({ "x", (folder.parent_path() / "x.odpreset").native() });
    EXPECT_EQ (outside.code, 6);
    EXPECT_EQ (outside.message, "That is not one of this plugin's presets.");
    EXPECT_EQ (changes, 4);
}

TEST_F (PresetManagerTest, LoadingOffTheMessageThreadIsRefusedUntouched)
{
    setAll ([] (int) { return 0.2f; });
    ASSERT_EQ (manager->savePreset ("Low", false).code, 0);
    setAll ([] (int) { return 0.8f; });
    // A current name is set so the test can check that it survives the refused load.
    manager->currentPresetName = "Something";
    const auto before = values();

    auto config = processor.makePresetManagerConfig();
    bool called = false;
    // The processor's beforeLoad is replaced by a flag, so any call to it is detected.
    config.beforeLoad = [&called] { called = true; };
    makeManager (std::move (config));
    // Set again on the manager that makeManager just built.
    manager->currentPresetName = "Something";

    PresetResult result;
    // The worker thread is not the message thread, so the load is refused with code 13 before
    // beforeLoad runs or any value changes.
    std::thread worker ([&] { result = manager->loadUserPreset (entry ("Low.odpreset")); });
    worker.join();

    EXPECT_EQ (result.code, 13);
    EXPECT_EQ (result.message, "Presets must be loaded from the plugin window.");
    EXPECT_FALSE (called);
    EXPECT_EQ (values(), before);
    EXPECT_EQ (manager->currentPresetName, "Something");
}

TEST_F (PresetManagerTest, OptionalConfigHooks)
{
    auto config = processor.makePresetManagerConfig();
    // mix is left out of both capture and load; harmIn is stored but skipped when loading.
    config.excludedParameterIds = { "mix" };
    config.skipParameterOnLoad = [] (const std::string& id) { return id == "harmIn"; };
    config.addExtras = [] (PresetData& data) { data.extras.push_back ({ "look", "dark" }); };
    std::string appliedExtra;
    // applyExtras sees the extras read from the file, here "dark", added by addExtras when saving.
    config.applyExtras = [&appliedExtra] (const PresetData& data) { appliedExtra = data.extras.at (0).value; };
    makeManager (std::move (config));

    const auto captured = manager->capturePreset ("Hooks");
    // One fewer parameter than the processor has, and none of them is mix.
    EXPECT_EQ (captured.params.size(), (size_t) numParameters - 1);
    EXPECT_TRUE (std::none_of (captured.params.begin(), captured.params.end(),
                               [] (const PresetParam& p) { return p.id == "mix"; }));

    ASSERT_EQ (manager->savePreset ("Hooks", false).code, 0);
    parameter ("mix").setValueNotifyingHost (0.7f);
    parameter ("harmIn").setValueNotifyingHost (0.7f);
    const auto mix = parameter ("mix").getValue();
    const auto harmIn = parameter ("harmIn").getValue();

    ASSERT_EQ (manager->loadUserPreset (entry ("Hooks.odpreset")).code, 0);
    EXPECT_EQ (parameter ("mix").getValue(), mix) << "excluded: neither stored nor set";
    EXPECT_EQ (parameter ("harmIn").getValue(), harmIn) << "skipped on load";
    EXPECT_EQ (appliedExtra, "dark");

    // Names must match exactly, letter case included, and two empty names never match, so an empty
    // current name marks no preset as current.
    EXPECT_TRUE (PresetManager::matchesCurrentPreset ("Hooks", "Hooks"));
    EXPECT_FALSE (PresetManager::matchesCurrentPreset ("Hooks", "hooks"));
    EXPECT_FALSE (PresetManager::matchesCurrentPreset ("", ""));
}
