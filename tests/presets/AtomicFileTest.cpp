/*
 * Tests replaceFileAtomically and createUniqueSiblingFile against a temporary folder.
 * ScriptedSteps is installed through ScopedReplaceFileSteps for the length of one case. While it
 * is installed, the writer's replacing renames, non-replacing renames and pauses can be made to
 * fail, throw or be counted, and the real renames still happen otherwise. Each case then checks
 * the bytes at the target and that the folder holds no leftover sibling files.
 */
#include "PresetTestSupport.h"

#include "presets/AtomicFile.h"
#include "support/TestHelpers.h"

#include <cerrno>
#include <new>
#include <unistd.h>

using namespace ondrel::presets;
using namespace preset_testing;

namespace
{
/** Fails the first renames it is told to, records the pauses instead of sleeping, and otherwise renames for real. */
struct ScriptedSteps : ReplaceFileSteps
{
    // How many of the first renameReplacing calls report EBUSY instead of renaming.
    int failingReplaces = 0;
    // Number of the renameReplacing call that throws std::bad_alloc; calls are counted from 1, so
    // 0 never throws.
    int throwOnReplace = 0;
    // Error returned by the first renameNoReplace call, which the cases treat as the backup; 0
    // lets it rename for real.
    int backupError = 0;
    // Error returned by the second and later renameNoReplace calls, which the cases treat as the
    // restore.
    int restoreError = 0;

    int replaceCalls = 0;
    int noReplaceCalls = 0;
    std::vector<int> pauses;

    int renameReplacing (const fs::path& from, const fs::path& to) override
    {
        // Counting comes before the throw and the EBUSY check, so throwOnReplace names an absolute
        // call number even among the failing calls.
        ++replaceCalls;

        if (replaceCalls == throwOnReplace)
            throw std::bad_alloc();

        if (replaceCalls <= failingReplaces)
            return EBUSY;

        return ReplaceFileSteps::renameReplacing (from, to);
    }

    int renameNoReplace (const fs::path& from, const fs::path& to) override
    {
        // The prefix increment makes the first call take backupError and every later call take
        // restoreError.
        const auto error = ++noReplaceCalls == 1 ? backupError : restoreError;
        return error != 0 ? error : ReplaceFileSteps::renameNoReplace (from, to);
    }

    // Records the pause so the retry timing can be checked without the test waiting.
    void sleepMilliseconds (int milliseconds) override { pauses.push_back (milliseconds); }
};

struct AtomicFile : ::testing::Test
{
    testing_support::ScopedTempFolder temp;
    // The target lives directly inside the temporary folder.
    fs::path folder { temp.get().getFullPathName().toStdString() };
    fs::path target = folder / "Warm Glue.odpreset";
};
} // namespace

TEST_F (AtomicFile, CreatesMissingFoldersAndLeavesNoSiblings)
{
    const auto deep = folder / "a" / "b" / "Warm Glue.odpreset";
    // Folders a and b do not exist yet, so success shows the writer creates them.
    ASSERT_TRUE (replaceFileAtomically (deep.native(), "first"));
    EXPECT_EQ (readBytes (deep), "first");

    // An empty payload still leaves a file, of size zero.
    ASSERT_TRUE (replaceFileAtomically (deep.native(), ""));
    EXPECT_TRUE (fs::exists (deep));
    EXPECT_EQ (readBytes (deep), "");

    // A payload of 3 MiB plus 5 bytes, 3145733 bytes, must arrive whole.
    ASSERT_TRUE (replaceFileAtomically (deep.native(), std::string (3 * 1048576 + 5, 'x')));
    EXPECT_EQ (fs::file_size (deep), 3u * 1048576u + 5u);
    EXPECT_EQ (folderListing (deep.parent_path()), std::vector<std::string> { "Warm Glue.odpreset" });
}

TEST_F (AtomicFile, RefusesADirectoryAndReplacesALinkItself)
{
    // A directory at the target path must be refused and left empty rather than replaced.
    fs::create_directory (target);
    EXPECT_FALSE (replaceFileAtomically (target.native(), "bytes"));
    EXPECT_TRUE (fs::is_directory (target));
    EXPECT_TRUE (fs::is_empty (target));
    EXPECT_EQ (folderListing (folder), std::vector<std::string> { "Warm Glue.odpreset" });

    const auto elsewhere = folder / "elsewhere.txt";
    const auto link = folder / "Link.odpreset";
    writeBytes (elsewhere, "untouched");
    fs::create_symlink (elsewhere, link);

    // The link is replaced by a regular file holding the new bytes, and the file it pointed at
    // keeps its content.
    ASSERT_TRUE (replaceFileAtomically (link.native(), "new"));
    EXPECT_FALSE (fs::is_symlink (link));
    EXPECT_EQ (readBytes (link), "new");
    EXPECT_EQ (readBytes (elsewhere), "untouched");
}

TEST_F (AtomicFile, RetriesWithDoublingPausesThenFallsBackThroughABackup)
{
    struct Case
    {
        int failures;
        bool written;
        std::vector<int> pauses;
    };
    // Traced from the table: each failed rename up to the fifth is followed by a pause of 15 ms
    // doubled each time, so five failures give 15, 30, 60, 120, 240 and the sixth call succeeds. A
    // sixth failure leads to one renameNoReplace and one more rename; a seventh failure adds a
    // second renameNoReplace, and the call returns false with "old" still at the target.
    const Case cases[] {
        { 0, true, {} },
        { 1, true, { 15 } },
        { 3, true, { 15, 30, 60 } },
        { 5, true, { 15, 30, 60, 120, 240 } },
        { 6, true, { 15, 30, 60, 120, 240 } },  // the sixth failure goes on to the backup without a pause
        { 7, false, { 15, 30, 60, 120, 240 } }, // the last chance after the backup fails too
    };

    for (const auto& c : cases)
    {
        writeBytes (target, "old");
        ScriptedSteps steps;
        steps.failingReplaces = c.failures;
        ScopedReplaceFileSteps scoped (steps);

        EXPECT_EQ (replaceFileAtomically (target.native(), "new"), c.written) << c.failures;
        EXPECT_EQ (steps.pauses, c.pauses) << c.failures;
        // 0 when the retries were enough, 1 for the backup alone, 2 for the backup plus the
        // restore.
        EXPECT_EQ (steps.noReplaceCalls, c.failures < 6 ? 0 : c.written ? 1 : 2) << c.failures;
        EXPECT_EQ (readBytes (target), c.written ? "new" : "old") << c.failures;
        EXPECT_EQ (folderListing (folder), std::vector<std::string> { "Warm Glue.odpreset" }) << c.failures;
    }
}

TEST_F (AtomicFile, FailuresKeepTheOldContent)
{
    struct Case
    {
        const char* what;
        int backupError, restoreError, throwOnReplace;
        bool oldContentAtTarget;
    };

    // Every case fails seven renames, so without an exception the writer reaches the backup. A
    // throw at call 7 hits the rename after the backup, a throw at call 3 hits the retries. The
    // old content must end up at the target in both, and when the restore is refused it survives
    // only under a ".bak-" name.
    const Case cases[] {
        { "backup refused", EACCES, 0, 0, true },
        { "exception after the backup", 0, 0, 7, true },
        { "exception while retrying", 0, 0, 3, true },
        { "restore refused: the backup stays", 0, EIO, 0, false },
    };

    for (const auto& c : cases)
    {
        // Clears anything a previous case left, such as a backup, so the one-entry listing checks
        // this case alone.
        fs::remove_all (folder);
        writeBytes (target, "old");

        ScriptedSteps steps;
        steps.failingReplaces = 7;
        steps.backupError = c.backupError;
        steps.restoreError = c.restoreError;
        steps.throwOnReplace = c.throwOnReplace;
        ScopedReplaceFileSteps scoped (steps);

        EXPECT_FALSE (replaceFileAtomically (target.native(), "new")) << c.what;

        const auto names = folderListing (folder);
        ASSERT_EQ (names.size(), 1u) << c.what;

        if (c.oldContentAtTarget)
        {
            EXPECT_EQ (names[0], "Warm Glue.odpreset") << c.what;
            EXPECT_EQ (readBytes (target), "old") << c.what;
        }
        else
        {
            EXPECT_EQ (names[0].rfind ("Warm Glue.odpreset.bak-", 0), 0u) << names[0];
            EXPECT_EQ (readBytes (folder / names[0]), "old") << c.what;
        }
    }
}

TEST_F (AtomicFile, SiblingNamesAreUniqueAndSkipLeftOvers)
{
    // Siblings are named after the target, then ".tmp-", the process id and a counter.
    const auto prefix = "Warm Glue.odpreset.tmp-" + std::to_string (::getpid()) + "-";
    const auto counterOf = [&prefix] (const TempFileGuard& g)
    {
        const auto name = g.getPath().filename().native();
        EXPECT_EQ (name.rfind (prefix, 0), 0u) << name;
        return std::stoull (name.substr (prefix.size()));
    };

    auto first = createUniqueSiblingFile (target, ".tmp");
    ASSERT_TRUE (first.isOpen());
    const auto n = counterOf (first);

    // Occupies the next counter value with a stray file, so the second sibling must skip to n + 2
    // rather than reuse that name.
    writeBytes (folder / (prefix + std::to_string (n + 1)), "left over");

    auto second = createUniqueSiblingFile (target, ".tmp");
    ASSERT_TRUE (second.isOpen());
    EXPECT_EQ (counterOf (second), n + 2);

    const auto kept = second.getPath();
    // clearPath makes the guard forget its file, so resetting it keeps the file, while resetting
    // the first guard removes its own.
    second.clearPath();
    second = TempFileGuard();
    first = TempFileGuard();
    EXPECT_TRUE (fs::exists (kept));
    EXPECT_EQ (folderListing (folder).size(), 2u) << "the first sibling is removed, the cleared one kept";

    // With a missing parent folder no sibling file is opened.
    EXPECT_FALSE (createUniqueSiblingFile (folder / "missing" / "x.odpreset", ".tmp").isOpen());
}
