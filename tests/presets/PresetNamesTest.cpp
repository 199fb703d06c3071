/*
 * Checks the preset-name rules from both sides: validatePresetName turns raw user text into a
 * stored name or a message, presetFileStem maps any name to a portable file stem, and
 * hasPresetExtension recognises preset files. Each test is table-driven, so a new rule is added as
 * a row with its expected output. The stem tests also pin the length cut, which keeps a prefix and
 * appends a checksum so that distinct long names stay distinct.
 */
#include <gtest/gtest.h>

#include "presets/PresetNames.h"
#include "presets/PresetText.h"

using namespace ondrel::presets;

namespace
{
// Builds a string of `times` copies of `piece`, so the tables can state long inputs by size. Zero
// or negative counts give an empty string.
std::string repeat (const std::string& piece, int times)
{
    std::string text;

    for (int i = 0; i < times; ++i)
        text += piece;

    return text;
}

// Expected messages are compared verbatim, so any change of wording in the validator must be
// mirrored here.
const std::string notText = "That name is not valid text.";
const std::string needsName = "A preset needs a name.";
const std::string control = "Preset names cannot contain control characters.";
const std::string tooLong = "Preset names can be up to 64 characters.";
const std::string onlyDots = "Please use letters or numbers in the name.";
} // namespace

TEST (PresetNames, Validation)
{
    struct Case
    {
        std::string raw;
        std::string name;
        std::string message;
    };
    // Surrounding spaces are trimmed but a leading tab is refused. The 64 limit counts characters,
    // not bytes: 64 copies of a four-byte sequence (256 bytes) pass, while 65 ASCII letters fail.
    // Names made only of dots are refused, but dots mixed with any other character are fine.
    // Non-printing sequences anywhere, even after 60 letters, are control errors, and malformed
    // bytes report not-valid-text even when wrapped in spaces.
    const Case cases[] {
        { "  Warm Glue  ", "Warm Glue", "" },
        { "\tWarm Glue", "", control },
        { "", "", needsName },
        { "    ", "", needsName },
        { "...", "", onlyDots },
        { ".", "", onlyDots },
        { "..a", "..a", "" },
        { "Mix 1.0", "Mix 1.0", "" },
        { repeat ("\xf0\x9f\x8e\xb9", 64), repeat ("\xf0\x9f\x8e\xb9", 64), "" },
        { repeat ("a", 64), repeat ("a", 64), "" },
        { repeat ("a", 65), "", tooLong },
        { repeat ("a", 60) + "\xe2\x80\x8f" + repeat ("a", 4), "", control },
        { "A\x7f", "", control },
        { "A\xc2\x85", "", control },
        { "A\xe2\x80\xae"
          "B",
          "", control },
        { "A\xef\xbb\xbf", "", control },
        { "A\xd8\x9c", "", control },
        { "\xc3", "", notText },
        { "a\xc0\xaf", "", notText },
        { "a\xed\xa0\x80", "", notText },
        { "\xf4\x90\x80\x80", "", notText },
        { "  \xc3  ", "", notText },
        { "caf\xc3\xa9", "caf\xc3\xa9", "" },
    };

    for (const auto& c : cases)
    {
        // Starting from a non-empty value proves the output is written on every call: it is
        // cleared to empty on failure rather than left as it was.
        std::string name = "old";
        const auto result = validatePresetName (c.raw, name);
        EXPECT_EQ (result.message, c.message) << c.raw;
        // The code is 1 exactly when a message is expected, and 0 otherwise.
        EXPECT_EQ (result.code, c.message.empty() ? 0 : 1) << c.raw;
        EXPECT_EQ (name, c.name) << c.raw;
    }
}

TEST (PresetNames, FileStems)
{
    struct Case
    {
        std::string name;
        std::string stem;
    };
    // Each path-unsafe character becomes an underscore, a leading dot is replaced, and trailing
    // dots and spaces are dropped. A malformed byte yields one underscore per byte, while a whole
    // valid control sequence yields one. An empty name falls back to "preset". Reserved device
    // names such as con, COM1 or lpt9 get an underscore prefix in any letter case, and also when
    // followed by an extension; longer words like com10 or console are left alone. A 96-byte name
    // is kept whole.
    const Case cases[] {
        { "Warm Glue", "Warm Glue" },
        { "A/B: Test?", "A_B_ Test_" },
        { "a\"*<>|\\b", "a______b" },
        { ".hidden", "_hidden" },
        { "End.", "End" },
        { "End . . ", "End" },
        { "...", "_" },
        { "caf\xc3\xa9", "caf\xc3\xa9" },
        { "nbsp\xc2\xa0here", "nbsp\xc2\xa0here" },
        { "c1\xc2\x85"
          "x",
          "c1_x" },
        { "bad\xc3"
          "byte",
          "bad_byte" },
        { "\xe2\x82", "__" },
        { "", "preset" },
        { "con", "_con" },
        { "Con.txt", "_Con.txt" },
        { "COM1", "_COM1" },
        { "lpt9", "_lpt9" },
        { "com0", "_com0" },
        { "com\xc2\xb2", "_com\xc2\xb2" },
        { "com10", "com10" },
        { "console", "console" },
        { "com", "com" },
        { repeat ("a", 96), repeat ("a", 96) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (presetFileStem (c.name), c.stem) << c.name;
}

TEST (PresetNames, LongStemsAreCutOnCharacterBoundariesAndHashed)
{
    const auto long97 = repeat ("a", 97);
    // 97 bytes exceed the limit, so the stem keeps 87 bytes, a hyphen and 8 hex digits: 87 + 1 + 8
    // = 96.
    EXPECT_EQ (presetFileStem (long97), repeat ("a", 87) + "-" + formatHex (presetChecksum (long97), 8));

    // 2-byte characters: index 87 falls inside one, so the cut steps back to 86.
    const auto accents = repeat ("\xc3\xa9", 50);
    // 100 bytes of input: 86 kept + 1 + 8 gives a 95-byte stem, hence the size bound below rather
    // than an exact 96.
    const auto stem = presetFileStem (accents);
    EXPECT_EQ (stem, repeat ("\xc3\xa9", 43) + "-" + formatHex (presetChecksum (accents), 8));
    EXPECT_LE (stem.size(), 96u);

    // A cut that ends in spaces or full stops loses them before the hash.
    const auto spaced = repeat ("a", 80) + repeat (" ", 7) + repeat ("b", 20);
    // The 87-byte cut is the 80 letters plus the 7 spaces, so only the 80 letters remain before
    // the hyphen.
    EXPECT_EQ (presetFileStem (spaced), repeat ("a", 80) + "-" + formatHex (presetChecksum (spaced), 8));

    // Names sharing their first 87 bytes still get different files.
    EXPECT_NE (presetFileStem (repeat ("x", 90) + "one"), presetFileStem (repeat ("x", 90) + "two"));
}

TEST (PresetNames, Extension)
{
    struct Case
    {
        const char* fileName;
        bool has;
    };
    // The extension matches in any letter case, but only at the very end of the name and only
    // after a non-empty stem. Backups, temporary copies and a bare ".odpreset" are therefore not
    // presets.
    const Case cases[] {
        { "a.odpreset", true }, { "a.ODPRESET", true },      { "Warm Glue.OdPreset", true },
        { ".odpreset", false }, { "a.odpreset.bak", false }, { "a.odpreset.tmp-1-2", false },
        { "odpreset", false },  { "a_odpreset", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (hasPresetExtension (c.fileName), c.has) << c.fileName;
}
