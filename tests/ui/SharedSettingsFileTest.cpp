/*
 * Tests the settings file that editors and the update checker share. It finds its folder from
 * XDG_CONFIG_HOME when that is absolute and from HOME/.config otherwise. instance() hands out one
 * object for as long as anyone holds it. The file reads and writes the framework's XML properties
 * format both ways. Separate holders, threads and processes add to one another's keys rather than
 * overwrite them. Damaged, hostile or unwritable files count as empty without hanging the reader.
 * Every environment change goes through ScopedEnvironment, so each test leaves the variables as it
 * found them.
 */
#include <gtest/gtest.h>

#include "support/ScopedEnvironment.h"
#include "support/TestHelpers.h"
#include "support/XmlInsertions.h"
#include "ui/SharedSettingsFile.h"
#include "ui/UserConfigFolder.h"

#include <juce_data_structures/juce_data_structures.h>

#include <fstream>
#include <thread>
#include <vector>

using ostryn4::ui::detail::SharedSettingsFile;
using testing_support::ScopedEnvironment;

namespace
{
// The parent test puts its config folder in this variable, and the child process copies the value
// into XDG_CONFIG_HOME before it opens the settings.
constexpr auto peerEnvironmentName = "QUILLFEN_SETTINGS_PEER_CONFIG";
constexpr int peerKeyCount = 100;

// Keys the child process writes; for example, peerKey (7) gives "updates.Qfn2.peer7".
juce::String peerKey (int i) { return "updates.Qfn2.peer" + juce::String (i); }

class SettingsFileTest : public ::testing::Test
{
protected:
    testing_support::ScopedTempFolder temp;
    // Uses the same folder and file names as the default location, but under a temporary folder
    // that is removed after the test.
    juce::File file = temp.get().getChildFile ("Ondrel Audio").getChildFile ("OndrelUI.settings");
};
} // namespace

TEST (UserConfigurationFolder, FollowsXdgOnlyWhenAbsolute)
{
    struct Case
    {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // A trailing slash is dropped. A relative or empty XDG_CONFIG_HOME falls back to HOME/.config,
    // and so does an unset one, which nullptr gives.
    const Case cases[] {
        { "/tmp/cfg-a", "/tmp/home-a", "/tmp/cfg-a" },
        { "/tmp/cfg-b/", "/tmp/home-b", "/tmp/cfg-b" },
        { "relative/cfg", "/tmp/home-c", "/tmp/home-c/.config" },
        { "", "/tmp/home-d", "/tmp/home-d/.config" },
        { nullptr, "/tmp/home-e", "/tmp/home-e/.config" },
    };

    for (const auto& c : cases)
    {
        // Both variables are set anew for each case and restored when the iteration ends, so the
        // cases do not leak into one another.
        const ScopedEnvironment xdg ("XDG_CONFIG_HOME", c.xdg);
        const ScopedEnvironment home ("HOME", c.home);
        EXPECT_EQ (ostryn4::ui::getUserConfigurationFolder().getFullPathName(), juce::String (c.expected))
            << (c.xdg != nullptr ? c.xdg : "(unset)");
    }
}

TEST (SharedSettingsFile, InstanceIsSharedUntilNobodyHoldsIt)
{
    testing_support::ScopedTempFolder config;
    // XDG_CONFIG_HOME must be set before instance() is first asked, so that the default file lands
    // in the temporary folder.
    const ScopedEnvironment xdg ("XDG_CONFIG_HOME", config.get().getFullPathName().toRawUTF8());

    EXPECT_EQ (SharedSettingsFile::getDefaultFile(),
               config.get().getChildFile ("Ondrel Audio").getChildFile ("OndrelUI.settings"));

    // A weak_ptr watches the object's lifetime without keeping it alive.
    std::weak_ptr<SharedSettingsFile> first;
    {
        const auto a = SharedSettingsFile::instance();
        const auto b = SharedSettingsFile::instance();
        EXPECT_EQ (a, b);
        EXPECT_EQ (a->getFile(), SharedSettingsFile::getDefaultFile());
        first = a;

        // The update checker asks from its worker thread while editors ask from the message thread.
        std::vector<std::shared_ptr<SharedSettingsFile>> seen (8);
        std::vector<std::thread> threads;
        // Eight threads ask at the same time; each must get the very object that a already holds,
        // not a second one.
        for (auto& s : seen)
            threads.emplace_back ([&s] { s = SharedSettingsFile::instance(); });
        for (auto& t : threads)
            t.join();
        for (const auto& s : seen)
            EXPECT_EQ (s, a);
    }

    // Once a, b and every copy in seen are gone, nothing holds the object, so the next instance()
    // has to build a new one.
    EXPECT_TRUE (first.expired());
    const auto again = SharedSettingsFile::instance();
    ASSERT_NE (again, nullptr);
}

TEST_F (SettingsFileTest, MissingFileReadsDefaultsAndKeysAreCaseSensitive)
{
    // The file does not exist yet, so every read falls back to its default.
    SharedSettingsFile settings (file);
    EXPECT_TRUE (settings.getBoolValue ("showTooltips", true));
    EXPECT_TRUE (settings.getBoolValue ("checkForUpdates", true));
    EXPECT_EQ (settings.getValue ("updates.Qfn2.checkedAt", "0"), "0");
    // Reading a default writes nothing, so the key is still absent.
    EXPECT_FALSE (settings.containsKey ("showTooltips"));

    // The first write creates both the folder and the file.
    ASSERT_TRUE (settings.setValue ("showTooltips", false));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (settings.getBoolValue ("showTooltips", true));
    // "ShowTooltips" is a different key, so it still reads its default of true.
    EXPECT_TRUE (settings.getBoolValue ("ShowTooltips", true));
    // Booleans are stored as "0" and "1".
    EXPECT_EQ (settings.getValue ("showTooltips"), "0");

    ASSERT_TRUE (settings.setValue ("checkForUpdates", true));
    EXPECT_EQ (settings.getValue ("checkForUpdates"), "1");
    // The value needs more than 32 bits, so this checks that 64-bit integers round-trip.
    ASSERT_TRUE (settings.setValue ("updates.Qfn2.checkedAt", (juce::int64) 1700000000123));
    EXPECT_EQ (settings.getValue ("updates.Qfn2.checkedAt").getLargeIntValue(), 1700000000123);
}

TEST_F (SettingsFileTest, TheFrameworksPropertiesFormatBothWays)
{
    juce::PropertiesFile::Options options;
    // The framework's own XML properties file is the other side of the check: each side must read
    // what the other wrote.
    options.storageFormat = juce::PropertiesFile::storeAsXML;

    {
        SharedSettingsFile ours (file);
        ASSERT_TRUE (ours.setValue ("showTooltips", false));
        // The ampersands and angle brackets must be escaped on writing and come back unchanged.
        ASSERT_TRUE (ours.setValue ("updates.Qfn2.page", "https://example.invalid/a?b=1&c=<2>"));

        juce::PropertiesFile theirs (file, options);
        EXPECT_FALSE (theirs.getBoolValue ("showTooltips", true));
        EXPECT_EQ (theirs.getValue ("updates.Qfn2.page"), "https://example.invalid/a?b=1&c=<2>");
    }

    // Deleting the file lets the second half start from a file that only the framework has
    // written.
    file.deleteFile();
    {
        juce::PropertiesFile theirs (file, options);
        theirs.setValue ("checkForUpdates", false);
        theirs.setValue ("updates.Qfn2.latest", "2.2.0");
        ASSERT_TRUE (theirs.save());

        SharedSettingsFile ours (file);
        EXPECT_FALSE (ours.getBoolValue ("checkForUpdates", true));
        EXPECT_EQ (ours.getValue ("updates.Qfn2.latest"), "2.2.0");
    }
}

TEST_F (SettingsFileTest, TwoHoldersNeverUndoEachOthersChanges)
{
    // Two objects on one file behave like two processes: neither may write back a stale copy of the other's keys.
    SharedSettingsFile editorSide (file);
    // Both objects read before either writes, so each holds the old state. Every later write must
    // therefore merge with what is on disk.
    SharedSettingsFile checkerSide (file);

    EXPECT_TRUE (editorSide.getBoolValue ("checkForUpdates", true));
    EXPECT_TRUE (checkerSide.getBoolValue ("checkForUpdates", true));

    ASSERT_TRUE (editorSide.setValue ("checkForUpdates", false));
    ASSERT_TRUE (checkerSide.setValue ("updates.Qfn2.checkedAt", "123"));
    ASSERT_TRUE (editorSide.setValue ("showTooltips", false));

    // Each object sees all three keys, including those the other one wrote.
    for (const auto* s : { &editorSide, &checkerSide })
    {
        EXPECT_FALSE (s->getBoolValue ("checkForUpdates", true));
        EXPECT_FALSE (s->getBoolValue ("showTooltips", true));
        EXPECT_EQ (s->getValue ("updates.Qfn2.checkedAt"), "123");
    }
}

TEST_F (SettingsFileTest, ConcurrentWritersLoseNothing)
{
    SharedSettingsFile shared (file);
    // 6 threads × 25 keys make 150 distinct keys, and every one must survive.
    constexpr int threadCount = 6;
    constexpr int keysPerThread = 25;

    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
    {
        threads.emplace_back (
            [&, t]
            {
            // Half the writers share one object, the others each hold their own on the same file.
            std::unique_ptr<SharedSettingsFile> own;
            auto* target = &shared;
            // Odd threads (1, 3, 5) each write through an object of their own, and even threads
            // write through shared.
            if (t % 2 == 1)
            {
                own = std::make_unique<SharedSettingsFile> (file);
                target = own.get();
            }

            for (int k = 0; k < keysPerThread; ++k)
                EXPECT_TRUE (target->setValue ("test.t" + juce::String (t) + "k" + juce::String (k), k));
        });
    }

    for (auto& t : threads)
        t.join();

    // All 150 keys are read through shared, which must therefore see the writes made through the
    // other objects too.
    for (int t = 0; t < threadCount; ++t)
        for (int k = 0; k < keysPerThread; ++k)
            EXPECT_EQ (shared.getValue ("test.t" + juce::String (t) + "k" + juce::String (k)), juce::String (k))
                << t << "/" << k;
}

TEST_F (SettingsFileTest, UnwritableFileKeepsTheChangeForThisProcessOnly)
{
    // A regular file where the folder should be: the folder cannot be made, whoever runs the test.
    ASSERT_TRUE (temp.get().getChildFile ("Ondrel Audio").replaceWithText ("not a folder"));

    SharedSettingsFile settings (file);
    // The write reports failure, yet this object still returns the new value.
    EXPECT_FALSE (settings.setValue ("showTooltips", false));
    EXPECT_FALSE (settings.getBoolValue ("showTooltips", true));

    // A fresh object reads nothing from disk and gets the default, so the change never left the
    // first object.
    SharedSettingsFile another (file);
    EXPECT_TRUE (another.getBoolValue ("showTooltips", true));
}

TEST_F (SettingsFileTest, DamagedFileCountsAsEmptyAndIsReplacedOnWrite)
{
    // The folder has to exist before the damaged texts can be written into the file.
    ASSERT_TRUE (file.getParentDirectory().createDirectory());

    const juce::String tooltipsOff = R"(<VALUE name="showTooltips" val="0"/>)";

    // The last three would make the framework's parser loop for ever or overflow the stack. (Given enough words
    // before it in the document type, the parser leaves the entity's reference to itself in place, to be expanded
    // again and again.)
    struct Case
    {
        juce::String text;
        const char* what;
    };
    // In every case the showTooltips value inside the damaged text must not be read.
    const Case cases[] {
        { "not xml at all", "no XML" },
        { "<OTHER>" + tooltipsOff + "</OTHER>", "another root" },
        { R"(<PROPERTIES><VALUE name="showTooltips" val="0")", "cut short" },
        { R"(<?xml version="1.0" encoding="UTF-8"?><PROPERTIES><?x?>a)" + tooltipsOff + "</PROPERTIES>",
          "a processing instruction followed by text" },
        { "<!DOCTYPE PROPERTIES [" + juce::String::repeatedString (" x", 100) + R"( <!ENTITY e "<x>&e;</x>">]>)" +
              "<PROPERTIES>" + tooltipsOff + R"(<VALUE name="a">&e;</VALUE></PROPERTIES>)",
          "an entity that names itself" },
        { "<PROPERTIES>" + tooltipsOff + R"(<VALUE name="a">)" + juce::String::repeatedString ("<x>", 100000) +
              "</VALUE></PROPERTIES>",
          "100000 nested elements" },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.text));
        // Each damaged file gets 20 seconds, under a name that says which case was being read.
        const testing_support::ScopedDeadline deadline (std::string ("reading a file with ") + c.what,
                                                        std::chrono::seconds (20));

        SharedSettingsFile settings (file);
        // Reading true here means the damaged content counted as empty, despite the "0" it
        // contains.
        EXPECT_TRUE (settings.getBoolValue ("showTooltips", true)) << c.what;

        // A write must replace the damaged file with one that reads back.
        ASSERT_TRUE (settings.setValue ("checkForUpdates", false));
        EXPECT_FALSE (settings.getBoolValue ("checkForUpdates", true));
    }
}

TEST_F (SettingsFileTest, FilesWithInsertedXmlReadPromptlyAndStayWritable)
{
    {
        // The writer is destroyed at the end of the block, before the file's text is loaded.
        SharedSettingsFile writer (file);
        ASSERT_TRUE (writer.setValue ("showTooltips", false));
        ASSERT_TRUE (writer.setValue ("checkForUpdates", true));
        ASSERT_TRUE (writer.setValue ("updates.Qfn2.latest", "2.2.0"));
    }

    // The file exactly as SharedSettingsFile wrote it; each loop builds its text from this.
    const auto valid = file.loadFileAsString();
    // "a" is never written here, but some of the inserted fragments name it.
    const juce::StringArray keys { "showTooltips", "checkForUpdates", "updates.Qfn2.latest", "a" };

    testing_support::XmlInsertions insertions (20240611, {
                                                             R"(<VALUE name="showTooltips" val="1"/>)",
                                                             R"(<VALUE name="a" val="&lt;b&gt;"/>)",
                                                             R"(<VALUE name="a"><b c="1"/></VALUE>)",
                                                             R"(<VALUE name="" val="1"/>)",
                                                             R"(<VALUE val="1"/>)",
                                                             R"(<PROPERTIES><VALUE name="a" val="2"/></PROPERTIES>)",
                                                         });

    int readable = 0;
    // One deadline is restarted with each file's description.
    testing_support::ScopedDeadline deadline ("the first file", std::chrono::seconds (20));

    for (int i = 0; i < 300; ++i)
    {
        const auto text = insertions.insertInto (valid);
        // The message is capped at 2000 characters of the file so that failures stay readable.
        const auto what = "file " + juce::String (i) + ": " + text.substring (0, 2000);

        // Written without the framework's flush to disk, which would make this loop slow.
        std::ofstream (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc) << text;

        deadline.restart (what.toStdString());
        SharedSettingsFile settings (file);
        juce::StringArray before;
        for (const auto& key : keys)
            before.add (settings.getValue (key, "(none)"));

        // A file counts as read when the written showTooltips value comes back; otherwise the key
        // is missing and yields "(none)".
        const auto wasRead = before[0] != "(none)";
        readable += wasRead ? 1 : 0;

        // Whatever was read stays as it was when another key is saved, and the file reads back.

        ASSERT_TRUE (settings.setValue ("test.written", i)) << what;

        // A fresh object must see both the new key and every key exactly as the first object read
        // it.
        SharedSettingsFile again (file);
        ASSERT_EQ (again.getValue ("test.written"), juce::String (i)) << what;

        for (int k = 0; k < keys.size(); ++k)
            ASSERT_EQ (again.getValue (keys[k], "(none)"), before[k]) << keys[k] << " in " << what;
    }

    // Both outcomes must have happened, or the insertions were too weak (or too strong) to mean anything.
    EXPECT_GT (readable, 40);
    // Out of 300 files, between 41 and 259 must be readable.
    EXPECT_LT (readable, 260);
}

// Runs only inside the second process that the test below starts.
TEST (SharedSettingsFile, DISABLED_PeerProcess)
{
    // The child takes its config folder from the parent through this variable.
    const auto* base = std::getenv (peerEnvironmentName);
    ASSERT_NE (base, nullptr);
    ::setenv ("XDG_CONFIG_HOME", base, 1);

    // The default file now lies in the parent's folder, because XDG_CONFIG_HOME was set just
    // above.
    const auto settings = SharedSettingsFile::instance();

    // What the first process saved before starting us is visible here.
    EXPECT_FALSE (settings->getBoolValue ("showTooltips", true));

    // Writes 100 keys, which overlap with the parent's own writes.
    for (int i = 0; i < peerKeyCount; ++i)
        ASSERT_TRUE (settings->setValue (peerKey (i), i));

    // Written last, so seeing it in the parent means the child got through all its writes.
    ASSERT_TRUE (settings->setValue ("updates.Qfn2.checkedAt", "1700000000123"));
}

TEST (SharedSettingsFile, TwoProcessesKeepEachOthersChanges)
{
    testing_support::ScopedTempFolder config;
    const auto configPath = config.get().getFullPathName();
    // The child process inherits both variables.
    const ScopedEnvironment xdg ("XDG_CONFIG_HOME", configPath.toRawUTF8());
    const ScopedEnvironment peer (peerEnvironmentName, configPath.toRawUTF8());

    const auto settings = SharedSettingsFile::instance();
    // Saved before the child starts; the child checks that it can see this value.
    ASSERT_TRUE (settings->setValue ("showTooltips", false));

    juce::ChildProcess child;
    // Starts this same test executable again, running only the disabled peer test.
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    ASSERT_TRUE (child.start (juce::StringArray { self, "--gtest_also_run_disabled_tests",
                                                  "--gtest_filter=SharedSettingsFile.DISABLED_PeerProcess" }));

    // Write while the other process is writing, once it has begun.
    for (int i = 0; i < 30000 && child.isRunning() && ! settings->containsKey (peerKey (0)); ++i)
        juce::Thread::sleep (1);

    // The loop just above waits up to 30000 × 1 ms until the child's first key shows up or the
    // child exits, so these 100 writes overlap the child's.
    for (int i = 0; i < peerKeyCount; ++i)
        ASSERT_TRUE (settings->setValue ("test.parent" + juce::String (i), i));

    ASSERT_TRUE (settings->setValue ("checkForUpdates", false));

    // The output is read to the end before waiting up to 60 s for the child to exit.
    const auto output = child.readAllProcessOutput();
    ASSERT_TRUE (child.waitForProcessToFinish (60000));
    ASSERT_EQ (child.getExitCode(), 0u) << output;
    // Checking gtest's summary catches a filter that ran no test, which would still exit with 0.
    ASSERT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;

    // The object this process held all along sees the other process's saved keys, and nothing was lost.
    EXPECT_EQ (settings->getValue ("updates.Qfn2.checkedAt"), "1700000000123");
    // Saved by this process before the child ran, and not undone by the child's writes.
    EXPECT_FALSE (settings->getBoolValue ("showTooltips", true));
    EXPECT_FALSE (settings->getBoolValue ("checkForUpdates", true));

    // The parent and the child each wrote 100 keys to the same file, and all 200 must be present.
    for (int i = 0; i < peerKeyCount; ++i)
    {
        EXPECT_EQ (settings->getValue (peerKey (i)), juce::String (i)) << i;
        EXPECT_EQ (settings->getValue ("test.parent" + juce::String (i)), juce::String (i)) << i;
    }
}
