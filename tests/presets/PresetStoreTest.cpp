/*
 * Exercises the preset store against real folders: where preset folders are looked for, and how a
 * scan picks, deduplicates, caps and sorts entries. It also covers how a path or a name is turned
 * back into a file and loaded. The fixture builds two folders below a temporary folder, passed in
 * priority order with product code Qfn2, and SetUp creates them before each test writes its files.
 * Many cases plant symlinks, FIFOs, subfolders and near-miss file names next to valid presets, so
 * each test shows what is refused as well as what is accepted.
 */
#include "PresetTestSupport.h"

#include "presets/PresetStore.h"
#include "support/TestHelpers.h"

#include <sys/stat.h>

using namespace ondrel::presets;
using namespace preset_testing;

namespace
{
// Reduces entries to their names in order, so a comparison checks both membership and sort order.
std::vector<std::string> names (const std::vector<PresetEntry>& entries)
{
    std::vector<std::string> result;

    for (const auto& e : entries)
        result.push_back (e.name);

    return result;
}

/** Two preset folders below a temporary folder, as the product would use them. */
struct PresetStore : ::testing::Test
{
    testing_support::ScopedTempFolder temp;
    fs::path root { temp.get().getFullPathName().toStdString() };
    fs::path first = root / "Ondrel Audio" / "Presets" / "Quillfen";
    fs::path second = root / "second";
    // Folder order is priority order: the scan and duplicate rules below let the first folder win.
    PresetFolders folders { "Qfn2", { first.native(), second.native() } };

    void SetUp() override
    {
        // The folders must exist before any writePreset call. The first one is nested several
        // levels deep, so create_directories is needed rather than a single-level create.
        fs::create_directories (first);
        fs::create_directories (second);
    }

    /** A valid preset file of exactly `size` bytes, padded with extras. */
    static std::string presetOfSize (size_t size)
    {
        const std::string head = "ONDREL-PRESET 1\nproduct Qfn2\nname Big\nparams 0\nextras 2\n";
        // The fixed size is the header, the two extras lines without their payload, and 21 more
        // bytes for the closing part. `size` must be at least this, or the subtraction underflows.
        // The loading test asserts the exact file size, which confirms the arithmetic.
        const size_t fixed = head.size() + 2 * std::string ("x a \n").size() + 21;
        const size_t padding = size - fixed;
        const auto body =
            head + "x a " + std::string (padding / 2, 'a') + "\nx b " + std::string (padding - padding / 2, 'b') + "\n";
        return reseal (body + "end 0\n");
    }
};
} // namespace

TEST (PresetFolders, CandidatesAndProductNames)
{
    struct Case
    {
        std::string base, product;
        std::vector<std::string> folders;
    };
    // There is at most one candidate: the base, then the fixed vendor and Presets levels, then the
    // product, with a trailing slash on the base not doubled. Each of these gives no candidate at
    // all rather than a sanitised one: an empty base or product, products over 120 bytes, dot
    // names, a trailing dot or space, separators, colons, and control characters.
    const Case cases[] {
        { "/base", "Quillfen", { "/base/Ondrel Audio/Presets/Quillfen" } },
        { "/base/", "Quillfen", { "/base/Ondrel Audio/Presets/Quillfen" } },
        { "", "Quillfen", {} },
        { "/base", "", {} },
        { "/base", std::string (120, 'q'), { "/base/Ondrel Audio/Presets/" + std::string (120, 'q') } },
        { "/base", std::string (121, 'q'), {} },
        { "/base", ".", {} },
        { "/base", "..", {} },
        { "/base", "Quill.", {} },
        { "/base", "Quill ", {} },
        { "/base", "Quill:fen", {} },
        { "/base", "../../etc", {} },
        { "/base", "Quill\\fen", {} },
        { "/base", "Quill\x7f", {} },
        { "/base", "Quill\tfen", {} },
        { "/base", "Quill fen 2", { "/base/Ondrel Audio/Presets/Quill fen 2" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (presetFolderCandidates (c.base, c.product), c.folders) << c.product;
}

TEST (PresetFolders, PerUserBaseComesFromTheEnvironment)
{
    using Env = std::optional<std::string>;
    struct Case
    {
        Env xdg, home;
        std::string base;
    };
    // XDG_CONFIG_HOME is used only when it is absolute and valid UTF-8. Otherwise HOME plus
    // /.config is used, and only if HOME is absolute. With neither usable, the base is empty and
    // no preset folder is offered.
    const Case cases[] {
        { "/x/config", "/home/u", "/x/config" },      { "relative/config", "/home/u", "/home/u/.config" },
        { "", "/home/u", "/home/u/.config" },         { std::nullopt, "/home/u", "/home/u/.config" },
        { "/bad\xff", "/home/u", "/home/u/.config" }, { std::nullopt, "relative", "" },
        { std::nullopt, std::nullopt, "" },           { "", "", "" },
    };

    for (const auto& c : cases)
    {
        // A nullopt value stands for an unset variable, as the failure message prints it as
        // "(unset)".
        ScopedEnvironment xdg ("XDG_CONFIG_HOME", c.xdg);
        ScopedEnvironment home ("HOME", c.home);
        EXPECT_EQ (userConfigFolder(), c.base) << c.xdg.value_or ("(unset)") << " " << c.home.value_or ("(unset)");

        const auto expected = c.base.empty() ? std::vector<std::string>()
                                             : std::vector<std::string> { c.base + "/Ondrel Audio/Presets/Quillfen" };
        EXPECT_EQ (userPresetFolders ("Quillfen"), expected);
    }
}

TEST_F (PresetStore, ScanListsOnlyThisProductsPlainPresetFiles)
{
    writePreset (first, "Warm Glue.odpreset", "Warm Glue");
    writePreset (first, "b.odpreset", "Beta");
    writePreset (first, "UPPER.ODPRESET", "gamma");
    writePreset (first, "back\\slash.odpreset", "back\\slash");
    writePreset (first, "other.odpreset", "Other", "Othr");
    writePreset (first, "notes.txt", "Notes");
    writePreset (first, "old.odpreset.bak", "Old");
    writePreset (first / "sub", "inner.odpreset", "Inner");
    writePreset (first / "dir.odpreset", "x.odpreset", "In A Directory");
    writeBytes (first / "newer.odpreset", "ONDREL-PRESET 2\nproduct Qfn2\nname Newer\n");
    writeBytes (first / "broken.odpreset", "ONDREL-PRESET 1\nproduct Qfn2\nname  Broken\n");
    writeBytes (first / "empty.odpreset", "");
    writeBytes (first / "body.odpreset", "ONDREL-PRESET 1\nproduct Qfn2\nname Body\nparams x\n");
    ASSERT_EQ (::mkfifo ((first / "fifo.odpreset").c_str(), 0600), 0);
    fs::create_symlink (writePreset (root, "target.odpreset", "Linked"), first / "link.odpreset");

    writePreset (second, "warm glue.odpreset", "warm glue");
    writePreset (second, "alpha.odpreset", "alpha");

    // The scan reads only header fields: Body is listed although its params line is bad. Refused
    // are another product's file, wrong or trailing extensions, nested files, directories,
    // symlinks, FIFOs, format version 2, an empty file, and a name line with an extra space.
    // UPPER.ODPRESET and a backslash in a file name are both accepted.
    const auto listed = scanPresetFolders (folders);
    // Names are sorted case-insensitively. The second folder's "warm glue" is dropped because the
    // first folder already holds that name in another letter case.
    EXPECT_EQ (names (listed),
               (std::vector<std::string> { "alpha", "back\\slash", "Beta", "Body", "gamma", "Warm Glue" }));

    for (const auto& entry : listed)
    {
        if (entry.name == "Warm Glue")
        {
            EXPECT_EQ (entry.path, (first / "Warm Glue.odpreset").native()) << "the earlier folder wins";
        }

        if (entry.name == "alpha")
        {
            EXPECT_EQ (entry.path, (second / "alpha.odpreset").native());
        }
    }

    // A missing folder and an empty path are skipped silently, so the second folder alone supplies
    // both names.
    PresetFolders missingFirst { "Qfn2", { (root / "nowhere").native(), "", second.native() } };
    EXPECT_EQ (names (scanPresetFolders (missingFirst)), (std::vector<std::string> { "alpha", "warm glue" }));
}

TEST (PresetFolders, TheFileANameIsSavedAsStandsForItsDuplicates)
{
    const std::string f = "/f/";

    // Two files of one folder whose headers carry the same name apart from letter case; `first` wins whichever
    // order the folder lists them in.
    struct Case
    {
        PresetEntry first, second;
    };
    // A file whose name is exactly the stem of its header name beats a case-insensitive stem
    // match, and that beats no match (SHARED beats "Copy of Shared"). When both or neither match,
    // the earlier path in byte order wins. Checking both argument orders proves the relation is
    // strict, which makes the outcome independent of the order a folder lists its files.
    const Case cases[] {
        { { "Shared", f + "Shared.odpreset" }, { "Shared", f + "Shared copy.odpreset" } },
        { { "Shared", f + "Shared.odpreset" }, { "Shared", f + "Copy of Shared.odpreset" } },
        { { "Shared", f + "Shared.odpreset" }, { "Shared", f + "SHARED.odpreset" } },
        { { "Shared", f + "SHARED.odpreset" }, { "Shared", f + "Copy of Shared.odpreset" } },
        { { "A?", f + "A_.odpreset" }, { "A?", f + "A!.odpreset" } },
        { { "Shared", f + "Shared.odpreset" }, { "shared", f + "shared.odpreset" } },
        { { "Shared", f + "A copy.odpreset" }, { "Shared", f + "B copy.odpreset" } },
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (isPreferredPresetFile (c.first, c.second)) << c.first.path << " over " << c.second.path;
        EXPECT_FALSE (isPreferredPresetFile (c.second, c.first)) << c.first.path << " over " << c.second.path;
    }
}

TEST_F (PresetStore, ScanListsTheFileANameIsSavedAsNotItsDuplicate)
{
    // File-manager copies of older versions, beside and before the preset's own file.
    writePreset (first, "Shared copy.odpreset", "Shared");
    writePreset (first, "Shared.odpreset", "Shared");
    writePreset (first, "Shared (2).odpreset", "Shared");
    writePreset (first, "Copy of Shared.odpreset", "Shared");
    writePreset (first, "Only copy.odpreset", "Lonely");
    writePreset (second, "Lonely.odpreset", "Lonely");

    const auto listed = scanPresetFolders (folders);
    ASSERT_EQ (names (listed), (std::vector<std::string> { "Lonely", "Shared" }));
    // Lonely.odpreset in the second folder matches its stem exactly but still loses: folder
    // priority is applied before the file-name preference.
    EXPECT_EQ (listed[0].path, (first / "Only copy.odpreset").native()) << "an earlier folder still wins";
    EXPECT_EQ (listed[1].path, (first / "Shared.odpreset").native());
}

TEST_F (PresetStore, ScanStopsAtAThousandPresets)
{
    const auto text = serialised (makePreset ("P"));

    // 1100 files is 100 over the cap, so the limit, not the folder contents, decides the count.
    for (int i = 0; i < 1100; ++i)
    {
        auto numbered = text;
        // Replaces the 6-character "name P" with a numbered name, and the copy is resealed after
        // the edit, so every file holds a distinct preset.
        numbered.replace (numbered.find ("name P"), 6, withNumber ("name P", i));
        writeBytes (first / withNumber ("p", i, ".odpreset"), reseal (numbered));
    }

    EXPECT_EQ (scanPresetFolders (folders).size(), 1000u);
}

TEST (PresetFolders, NamesSortCaseInsensitivelyThenExactly)
{
    std::vector<PresetEntry> entries { { "gamma", "" }, { "alpha", "" },    { "Beta", "" },
                                       { "Alpha", "" }, { "\xc3\xa9", "" }, { "alphabet", "" } };
    // Names sort case-insensitively first, with exact byte order as the tie-break. So Alpha
    // precedes alpha, a prefix precedes its longer form, and a non-ASCII first byte sorts after
    // the ASCII letters.
    std::sort (entries.begin(), entries.end(), comparePresetNames);
    EXPECT_EQ (names (entries),
               (std::vector<std::string> { "Alpha", "alpha", "alphabet", "Beta", "gamma", "\xc3\xa9" }));
}

TEST_F (PresetStore, ResolvesOnlyPathsDirectlyInAFolder)
{
    writePreset (first, "Warm Glue.odpreset", "Warm Glue");
    writePreset (first, "a\\b.odpreset", "Backslash");
    // The backslash is an ordinary file-name character here. This file sits in the parent folder,
    // with a name that only looks like a path into the preset folder.
    writePreset (first.parent_path(), "Quillfen\\evil.odpreset", "Evil");
    writePreset (first / "sub", "inner.odpreset", "Inner");
    fs::create_directories (first / "dir.odpreset");
    fs::create_symlink (first / "Warm Glue.odpreset", first / "link.odpreset");
    ASSERT_EQ (::mkfifo ((first / "fifo.odpreset").c_str(), 0600), 0);

    const auto f = first.native();
    const auto upperFolder = (root / "ONDREL AUDIO" / "Presets" / "Quillfen").native();

    struct Case
    {
        std::string path;
        bool accepted;
    };
    // An accepted path has a parent equal to a preset folder once "." parts and repeated slashes
    // are removed, a .odpreset name, and either no file or a regular one. Refused are "..",
    // subfolders, directories, symlinks, FIFOs, a folder in different letter case, relative paths,
    // and invalid UTF-8.
    const Case cases[] {
        { f + "/Warm Glue.odpreset", true },
        { f + "/./Warm Glue.odpreset", true },
        { f + "//Warm Glue.odpreset", true },
        { root.native() + "/Ondrel Audio/./Presets//Quillfen/Warm Glue.odpreset", true },
        { f + "/Missing.odpreset", true }, // judged by shape and place; loading says it is missing
        { (second / "x.odpreset").native(), true },
        { f + "/a\\b.odpreset", true },
        { f + "\\evil.odpreset", false }, // a file in the parent folder whose name holds a backslash
        { f + "/../Quillfen/Warm Glue.odpreset", false },
        { f + "/sub/../Warm Glue.odpreset", false },
        { f + "/sub/inner.odpreset", false },
        { f + "/dir.odpreset", false },
        { f + "/link.odpreset", false },
        { f + "/fifo.odpreset", false },
        { f + "/Warm Glue.txt", false },
        { f + "/.odpreset", false },
        { f + "/", false },
        { upperFolder + "/Warm Glue.odpreset", false },
        { "Warm Glue.odpreset", false },
        { f + "/bad\xff.odpreset", false },
        { (root / "elsewhere.odpreset").native(), false },
    };

    for (const auto& c : cases)
    {
        fs::path resolved;
        EXPECT_EQ (folders.resolvePresetPath (c.path, resolved), c.accepted) << c.path;

        if (c.accepted)
        {
            // The resolved path is the input unchanged, so the ./ and // spellings carry through
            // into it.
            EXPECT_EQ (resolved.native(), c.path);
        }
    }
}

TEST_F (PresetStore, FindsTheFileANameWouldUseInAnyLetterCase)
{
    writePreset (second, "Warm Glue.odpreset", "Warm Glue");
    writeBytes (first / "broken.odpreset", "not a preset");
    writeBytes (first / "Damaged.odpreset", "not a preset");
    writePreset (first, "A_.odpreset", "A?");
    writePreset (first, "Other.odpreset", "other", "Othr");

    struct Case
    {
        std::string name;
        bool found;
        std::string storedName;
        fs::path path;
    };
    // The requested name is trimmed and matched against file stems in any letter case, and the
    // file's header then supplies the stored name. An unreadable header is accepted only when the
    // file name matches exactly. A case-only match is refused when the file holds a different name
    // or another product's preset.
    const Case cases[] {
        { "Warm Glue", true, "Warm Glue", second / "Warm Glue.odpreset" },
        { "  warm GLUE ", true, "Warm Glue", second / "Warm Glue.odpreset" },
        { "broken", true, "broken", first / "broken.odpreset" }, // unreadable header: the name asked for
        { "A?", true, "A?", first / "A_.odpreset" },
        // Files whose names differ only in letter case but hold no preset, another preset or another product's.
        { "damaged", false, "", {} },
        { "a_", false, "", {} },
        { "other", false, "", {} },
        { "Cold Glue", false, "", {} },
        { "", false, "", {} },
    };

    for (const auto& c : cases)
    {
        PresetEntry found;
        EXPECT_EQ (folders.findPreset (c.name, found), c.found) << c.name;

        if (c.found)
        {
            EXPECT_EQ (found.name, c.storedName) << c.name;
            EXPECT_EQ (found.path, c.path.native()) << c.name;
        }
    }
}

TEST_F (PresetStore, LoadingChecksPlaceSizeAndContent)
{
    writePreset (first, "Warm Glue.odpreset", "Warm Glue");
    writePreset (first, "other.odpreset", "Other", "Othr");
    writeBytes (first / "exact.odpreset", presetOfSize (1048576));
    writeBytes (first / "over.odpreset", presetOfSize (1048577));
    writeBytes (first / "body.odpreset", "ONDREL-PRESET 1\nproduct Qfn2\nname Body\nparams x\n");
    fs::create_symlink (first / "Warm Glue.odpreset", first / "link.odpreset");
    ASSERT_EQ (::mkfifo ((first / "fifo.odpreset").c_str(), 0600), 0);
    ASSERT_EQ (fs::file_size (first / "exact.odpreset"), 1048576u);

    const std::string outside = "That is not one of this plugin's presets.";

    struct Case
    {
        std::string file;
        int code;
        std::string message;
    };
    // Codes: 0 success, 5 missing, 6 outside the folders or not a plain file, 7 over 1048576 bytes
    // (exactly that size still loads), 8 damaged body, 9 another product.
    const Case cases[] {
        { "Warm Glue.odpreset", 0, "" },
        { "exact.odpreset", 0, "" },
        { "over.odpreset", 7, "That file is too large to be a preset." },
        { "Missing.odpreset", 5, "The preset file is missing." },
        { "other.odpreset", 9, "This preset belongs to a different plugin." },
        { "body.odpreset", 8, "The preset file is damaged." },
        { "link.odpreset", 6, outside },
        { "fifo.odpreset", 6, outside },
        { "../second/x.odpreset", 6, outside },
    };

    for (const auto& c : cases)
    {
        // Pre-filled data shows that a failure clears the name, while success replaces it with the
        // file's own name.
        PresetData data = makePreset ("Left Over");
        const auto result = folders.loadPreset ((first / c.file).native(), data);
        EXPECT_EQ (result.code, c.code) << c.file;
        EXPECT_EQ (result.message, c.message) << c.file;
        EXPECT_EQ (data.name.empty(), c.code != 0) << c.file;
    }
}

TEST_F (PresetStore, FileHeadsComeOnlyFromPlainFiles)
{
    writeBytes (first / "big.odpreset", std::string (10000, 'h'));
    writeBytes (first / "empty.odpreset", "");
    fs::create_symlink (first / "big.odpreset", first / "link.odpreset");
    ASSERT_EQ (::mkfifo ((first / "fifo.odpreset").c_str(), 0600), 0);

    std::string head;
    // Only the first 4096 bytes of the 10000-byte file are read.
    EXPECT_TRUE (readFileHead (first / "big.odpreset", head));
    EXPECT_EQ (head, std::string (4096, 'h'));

    for (const auto* name : { "empty.odpreset", "link.odpreset", "fifo.odpreset", "missing.odpreset" })
    {
        // Empty, symlinked, FIFO and missing files all fail. `head`, still holding the previous
        // 4096 bytes, must come back empty.
        EXPECT_FALSE (readFileHead (first / name, head)) << name;
        EXPECT_TRUE (head.empty()) << name;
    }
}

TEST (PresetFolders, PathAndEnvironmentHelpers)
{
    fs::path path;
    // utf8ToPath refuses invalid UTF-8, and pathToUtf8 returns an empty string for a path that is
    // not UTF-8, so an empty result there means failure.
    EXPECT_TRUE (utf8ToPath ("/a/caf\xc3\xa9", path));
    EXPECT_FALSE (utf8ToPath ("/a/\xff", path));
    EXPECT_EQ (pathToUtf8 (fs::path ("/a/\xff")), "");
    EXPECT_EQ (pathToUtf8 (fs::path ("/a/b c")), "/a/b c");

    fs::path joined;
    // joinPresetPath takes a single file-name component. A backslash is allowed, but an empty
    // name, dot names, a slash, or invalid UTF-8 are refused.
    EXPECT_TRUE (joinPresetPath ("/f", "a\\b.odpreset", joined));
    EXPECT_EQ (joined.native(), "/f/a\\b.odpreset");

    for (const auto* bad : { "", ".", "..", "a/b.odpreset", "\xff.odpreset" })
        EXPECT_FALSE (joinPresetPath ("/f", bad, joined)) << bad;
}
