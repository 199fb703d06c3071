/*
 * Checks the text preset format at byte level: a golden file that must not change, the checksum
 * and hex helpers, round trips of empty and extreme content, every writer limit and refusal, and a
 * reader that rejects each deviation with its own code and message. serialisePreset and
 * parsePreset are exercised as a pair, and expectEqual compares floats by their bits, so negative
 * zero and denormals must survive exactly. Reader cases are made by editing a valid file with
 * replaceOnce or replaceAll, so each case differs from a good file in one place.
 */
#include "PresetTestSupport.h"

#include "presets/PresetFormat.h"
#include "presets/PresetText.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace ondrel::presets;
using preset_testing::reseal;
using preset_testing::serialised;

namespace
{
// Each field of this preset hits a case of the format: a zero, a negative value, and an extra
// whose value holds a backslash, line feed, carriage return, tab, the byte 127, a space and bytes
// above 127.
PresetData goldenPreset()
{
    PresetData data;
    data.productCode = "Qfn2";
    data.name = "Warm Glue";
    data.params = { { "mix", 0.5f }, { "band1_thresh", 1.0f }, { "xover1", 0.0f }, { "harmOut", -0.25f } };
    // The literal is split after \x7f because a hex escape would otherwise take the following f as
    // one more digit.
    data.extras = { { "note", "a\\b\nc\rd\te\x7f"
                              "f \xc3\xa9" } };
    return data;
}

// Written once and kept: any change to these bytes breaks every preset users have saved.
const std::string goldenText = "ONDREL-PRESET 1\n"
                               "product Qfn2\n"
                               "name Warm Glue\n"
                               "params 4\n"
                               "p mix 3f000000\n"
                               "p band1_thresh 3f800000\n"
                               "p xover1 00000000\n"
                               "p harmOut be800000\n"
                               "extras 1\n"
                               "x note a\\\\b\\nc\\rd\\x09e\\x7ff \xc3\xa9\n"
                               "end 8b5f08f53ea850a7\n";

// Floats are compared with memcmp rather than ==, so 0.0 and -0.0 count as different and each bit
// pattern must come back exactly.
void expectEqual (const PresetData& a, const PresetData& b)
{
    EXPECT_EQ (a.productCode, b.productCode);
    EXPECT_EQ (a.name, b.name);
    ASSERT_EQ (a.params.size(), b.params.size());

    for (size_t i = 0; i < a.params.size(); ++i)
    {
        EXPECT_EQ (a.params[i].id, b.params[i].id);
        EXPECT_EQ (std::memcmp (&a.params[i].value, &b.params[i].value, sizeof (float)), 0) << a.params[i].id;
    }

    ASSERT_EQ (a.extras.size(), b.extras.size());

    for (size_t i = 0; i < a.extras.size(); ++i)
    {
        EXPECT_EQ (a.extras[i].key, b.extras[i].key);
        EXPECT_EQ (a.extras[i].value, b.extras[i].value);
    }
}

// Records a failure when the pattern is absent, so a mistyped case cannot quietly test an
// unchanged file; only the first occurrence is replaced.
std::string replaceOnce (std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find (from);
    EXPECT_NE (at, std::string::npos) << from;

    if (at != std::string::npos)
        text.replace (at, from.size(), to);

    return text;
}

/** The same file with the checksum's letters in upper case (digits stay). */
std::string upperCaseChecksum (std::string text)
{
    // Starts just after the last "end ", so only the checksum and its final line feed are touched,
    // and toupper leaves the line feed as it is.
    for (auto i = text.rfind ("end ") + 4; i < text.size(); ++i)
        text[i] = (char) std::toupper ((unsigned char) text[i]);

    return text;
}

std::string replaceAll (std::string text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that contains the pattern, such
    // as "\n" becoming "\r\n", is not replaced again and the loop ends.
    for (auto at = text.find (from); at != std::string::npos; at = text.find (from, at + to.size()))
        text.replace (at, from.size(), to);

    return text;
}
} // namespace

TEST (PresetFormat, GoldenFileByteForByte)
{
    std::string text;
    // The output must equal goldenText: each parameter is the float's bit pattern in eight
    // lower-case hex digits (0.5f is 3f000000, -0.25f is be800000), and the extra is escaped as
    // \\, \n, \r, \x09 and \x7f while the space and the bytes above 127 are written as they are.
    const auto result = serialisePreset (goldenPreset(), text);
    ASSERT_EQ (result.code, 0) << result.message;
    EXPECT_EQ (text, goldenText);

    PresetData read;
    ASSERT_EQ (parsePreset (goldenText, "Qfn2", read).code, 0);
    expectEqual (read, goldenPreset());
}

TEST (PresetFormat, ChecksumAndHexHelpers)
{
    EXPECT_EQ (presetChecksum (""), presetChecksum (std::string_view()));
    // The checksum of empty input must differ from this constant.
    EXPECT_NE (presetChecksum (""), 0xcbf29ce484222325ull) << "must not be the published starting value";
    EXPECT_NE (presetChecksum ("a"), presetChecksum ("b"));

    EXPECT_EQ (formatHex (0x3f000000u, 8), "3f000000");
    // Only the requested number of low digits is kept: 0xabc at width 2 gives "bc", and width 16
    // pads with leading zeros.
    EXPECT_EQ (formatHex (0xabcull, 2), "bc");
    EXPECT_EQ (formatHex (0x1ull, 16), "0000000000000001");

    struct Case
    {
        const char* text;
        bool ok;
        std::uint64_t value;
    };
    // parseHexDigits takes one to sixteen lower-case hex digits and nothing else: upper case, a 0x
    // prefix, a seventeenth digit, a non-hex letter and empty text all fail.
    const Case cases[] {
        { "0", true, 0 },   { "ff", true, 255 }, { "ffffffffffffffff", true, ~0ull }, { "", false, 0 },
        { "FF", false, 0 }, { "0x1", false, 0 }, { "11111111111111111", false, 0 },   { "g", false, 0 },
    };

    for (const auto& c : cases)
    {
        // Starting from 12345 shows that the value really is written when parsing succeeds.
        std::uint64_t value = 12345;
        EXPECT_EQ (parseHexDigits (c.text, value), c.ok) << c.text;

        if (c.ok)
        {
            EXPECT_EQ (value, c.value) << c.text;
        }
    }
}

TEST (PresetFormat, RoundTripsEmptyAndAwkwardContent)
{
    PresetData empty;
    empty.productCode = "A-z_9";
    empty.name = "..x";

    const auto text = serialised (empty);
    // With no parameters and no extras, both counts are still written, as zero.
    EXPECT_NE (text.find ("params 0\nextras 0\nend "), std::string::npos);

    PresetData read;
    ASSERT_EQ (parsePreset (text, "A-z_9", read).code, 0);
    expectEqual (read, empty);

    PresetData awkward = goldenPreset();
    // 128 characters is the longest ID accepted (129 is refused below); the denormal, the negative
    // zero and a value near the float maximum check that bit patterns survive.
    awkward.params.push_back ({ std::string (128, '~'), std::numeric_limits<float>::denorm_min() });
    awkward.params.push_back ({ "neg", -0.0f });
    awkward.params.push_back ({ "big", 3.0e38f });
    std::string allBytes;

    // Every byte value from 0 to 255 must come back unchanged through escaping and unescaping.
    for (int b = 0; b < 256; ++b)
        allBytes += (char) b;

    awkward.extras.push_back ({ "all.bytes_-", allBytes });
    awkward.extras.push_back ({ "empty", "" });
    awkward.extras.push_back ({ "spaces", "  two  spaces  " });

    // The awkward preset keeps the golden fields, so the earlier escapes are checked again
    // alongside the new extremes.
    ASSERT_EQ (parsePreset (serialised (awkward), "Qfn2", read).code, 0);
    expectEqual (read, awkward);
}

TEST (PresetFormat, WriterRefusals)
{
    struct Case
    {
        const char* what;
        std::function<void (PresetData&)> change;
        int code;
        std::string message;
    };

    // As the cases show, the writer uses code 1 for name problems, 8 for a bad product code or
    // parameter, and 7 for extras and size limits; each size here is one past a value that
    // WriterLimitsAreAccepted shows succeeding.
    const Case cases[] {
        { "untrimmed name", [] (PresetData& d) { d.name = " Warm Glue"; }, 1,
          "The name must be trimmed before saving." },
        { "empty name", [] (PresetData& d) { d.name.clear(); }, 1, "A preset needs a name." },
        { "bad product", [] (PresetData& d) { d.productCode = "Qfn 2"; }, 8, "Bad product code." },
        { "long product", [] (PresetData& d) { d.productCode = std::string (17, 'Q'); }, 8, "Bad product code." },
        { "id with space", [] (PresetData& d) { d.params[1].id = "band 1"; }, 8,
          "A parameter could not be saved: band 1" },
        { "id too long", [] (PresetData& d) { d.params[0].id = std::string (129, 'p'); }, 8,
          "A parameter could not be saved: " + std::string (129, 'p') },
        { "NaN value", [] (PresetData& d) { d.params[2].value = std::nanf (""); }, 8,
          "A parameter could not be saved: xover1" },
        { "infinite value", [] (PresetData& d) { d.params[0].value = INFINITY; }, 8,
          "A parameter could not be saved: mix" },
        { "same ID twice",
          [] (PresetData& d) {
        d.params.push_back ({ "mix", 0.1f });
         },
          8, "A parameter could not be saved: mix" },
        { "bad extra key", [] (PresetData& d) { d.extras[0].key = "no/te"; }, 7, "An extra could not be saved: no/te" },
        { "same key twice",
          [] (PresetData& d) {
        d.extras.push_back ({ "note", "x" });
         },
          7, "An extra could not be saved: note" },
        { "extra value too long", [] (PresetData& d) { d.extras[0].value.assign (524289, 'a'); }, 7,
          "An extra could not be saved: note" },
        { "4097 params",
          [] (PresetData& d) {
        // The 4097 copies all share the ID "p", yet the answer is the count message rather than
        // the duplicate-ID one, so the count is checked before single parameters; the same goes
        // for 17 extras with empty keys.
        d.params.resize (4097, { "p", 0.0f });
         },
          7, "Too many settings to save." },
        { "17 extras", [] (PresetData& d) { d.extras.resize (17); }, 7, "Too many settings to save." },
        { "file too large",
          [] (PresetData& d) {
        // Two values of 524288 bytes already total 1048576 bytes before any other line, so the
        // file is too large although each value alone is allowed.
        d.extras = { { "a", std::string (524288, 'a') }, { "b", std::string (524288, 'b') } };
         },
          7, "The preset is too large to save." },
        };

    for (const auto& c : cases)
    {
        auto data = goldenPreset();
        c.change (data);
        // Starting from text that is not empty shows that a refused save clears the output rather
        // than leaving old or partial text in it.
        std::string text = "left over";
        const auto result = serialisePreset (data, text);
        EXPECT_EQ (result.code, c.code) << c.what;
        EXPECT_EQ (result.message, c.message) << c.what;
        EXPECT_TRUE (text.empty()) << c.what;
    }
}

// Every maximum at once: 4096 parameters, 16 extras and one extra value of 524288 bytes, all
// accepted and read back equal.
TEST (PresetFormat, WriterLimitsAreAccepted)
{
    auto data = goldenPreset();
    data.params.clear();

    for (int i = 0; i < 4096; ++i)
        data.params.push_back ({ preset_testing::withNumber ("p", i), 0.25f });

    data.extras.clear();

    for (int i = 0; i < 16; ++i)
        data.extras.push_back ({ preset_testing::withNumber ("k", i), "v" });

    data.extras[0].value.assign (524288, 'a');

    PresetData read;
    ASSERT_EQ (parsePreset (serialised (data), "Qfn2", read).code, 0);
    expectEqual (read, data);
}

TEST (PresetFormat, ReaderRefusesEveryDeviation)
{
    const std::string damaged = "The preset file is damaged.";
    const std::string notOurs = "This is not a Ondrel preset.";
    const std::string newer = "This preset was saved by a newer version of the plugin.";
    // Rows built from this copy go through reseal and are judged only on their change: the two
    // leading-zero rows expect success, so a resealed file with nothing else wrong is accepted.
    // The end-line rows at the bottom skip reseal so the checksum itself is damaged.
    const auto valid = reseal (goldenText);

    struct Case
    {
        const char* what;
        std::string text;
        int code;
        std::string message;
    };

    // Reading rules shown here: leading zeros are allowed in the version and in counts, but a
    // seventh digit is refused; a newer version is reported before anything after the first line
    // is looked at; a bad or unfinished first line means the file is not ours; and after a good
    // first line every fault is "damaged", except another product code (9) and a file over 1048576
    // bytes (7).
    const Case cases[] {
        { "version with leading zeros", reseal (replaceOnce (valid, "PRESET 1", "PRESET 0001")), 0, "" },
        { "counts with leading zeros", reseal (replaceOnce (valid, "params 4", "params 0004")), 0, "" },
        { "CR LF line ends", reseal (replaceAll (valid, "\n", "\r\n")), 8, damaged },
        { "NUL byte", reseal (replaceOnce (valid, "Warm", std::string ("Wa\0m", 4))), 8, damaged },
        { "CR in an extra", reseal (replaceOnce (valid, "\\r", "\r")), 8, damaged },
        { "wrong magic", reseal (replaceOnce (valid, "ONDREL-PRESET", "ONDREL-PRESETS")), 8, notOurs },
        { "magic only", reseal (replaceOnce (valid, "PRESET 1\n", "PRESET \n")), 8, notOurs },
        { "version 0", reseal (replaceOnce (valid, "PRESET 1", "PRESET 0")), 8, notOurs },
        { "version 1x", reseal (replaceOnce (valid, "PRESET 1", "PRESET 1x")), 8, notOurs },
        { "version of 7 digits", reseal (replaceOnce (valid, "PRESET 1", "PRESET 0000001")), 8, notOurs },
        { "version 2", reseal (replaceOnce (valid, "PRESET 1", "PRESET 2")), 10, newer },
        { "newer version, rest garbage", "ONDREL-PRESET 999999\ngarbage", 10, newer },
        { "empty file", "", 8, notOurs },
        { "first line unfinished", "ONDREL-PRESET 1", 8, notOurs },
        { "product missing", "ONDREL-PRESET 1\n", 8, damaged },
        { "bad product code", reseal (replaceOnce (valid, "product Qfn2", "product Qfn2!")), 8, damaged },
        { "other product", reseal (replaceOnce (valid, "product Qfn2", "product Qfn3")), 9,
          "This preset belongs to a different plugin." },
        { "untrimmed name", reseal (replaceOnce (valid, "name Warm", "name  Warm")), 8, damaged },
        { "empty name", reseal (replaceOnce (valid, "name Warm Glue", "name ")), 8, damaged },
        { "name with a control byte", reseal (replaceOnce (valid, "Warm Glue", "Warm\x1bGlue")), 8, damaged },
        { "too many params", reseal (replaceOnce (valid, "params 4", "params 4097")), 8, damaged },
        { "count of 7 digits", reseal (replaceOnce (valid, "params 4", "params 0000004")), 8, damaged },
        { "count with a space after", reseal (replaceOnce (valid, "params 4", "params 4 ")), 8, damaged },
        { "fewer p lines than counted", reseal (replaceOnce (valid, "params 4", "params 5")), 8, damaged },
        { "more p lines than counted", reseal (replaceOnce (valid, "params 4", "params 3")), 8, damaged },
        { "upper-case hex", reseal (replaceOnce (valid, "3f000000", "3F000000")), 8, damaged },
        { "7 hex digits", reseal (replaceOnce (valid, "3f000000", "3f00000")), 8, damaged },
        { "9 hex digits", reseal (replaceOnce (valid, "3f000000", "3f0000000")), 8, damaged },
        { "two spaces before the digits", reseal (replaceOnce (valid, "mix 3f", "mix  3f")), 8, damaged },
        { "p line without value", reseal (replaceOnce (valid, "p mix 3f000000", "p mix")), 8, damaged },
        { "infinity", reseal (replaceOnce (valid, "3f800000", "7f800000")), 8, damaged },
        { "NaN", reseal (replaceOnce (valid, "3f800000", "ffc00000")), 8, damaged },
        { "same ID twice", reseal (replaceOnce (valid, "p xover1", "p mix")), 8, damaged },
        { "ID with a byte above 126", reseal (replaceOnce (valid, "p mix", "p m\x7fx")), 8, damaged },
        { "too many extras", reseal (replaceOnce (valid, "extras 1", "extras 17")), 8, damaged },
        { "fewer x lines than counted", reseal (replaceOnce (valid, "extras 1", "extras 2")), 8, damaged },
        { "bad extra key", reseal (replaceOnce (valid, "x note", "x no!e")), 8, damaged },
        { "x line without space", reseal (replaceOnce (valid, "x note a\\\\b\\nc\\rd\\x09e\\x7ff \xc3\xa9", "x note")),
          8, damaged },
        { "unknown escape", reseal (replaceOnce (valid, "\\n", "\\t")), 8, damaged },
        { "upper-case escape digits", reseal (replaceOnce (valid, "\\x7f", "\\x7F")), 8, damaged },
        { "short escape", reseal (replaceOnce (valid, "f \xc3\xa9\n", "f \xc3\xa9\\x4\n")), 8, damaged },
        { "backslash at the end", reseal (replaceOnce (valid, "f \xc3\xa9\n", "f \xc3\xa9\\\n")), 8, damaged },
        { "missing end line", valid.substr (0, valid.rfind ("end ")), 8, damaged },
        { "no final line feed", valid.substr (0, valid.size() - 1), 8, damaged },
        { "a byte after the end line", valid + "x", 8, damaged },
        { "upper-case end", replaceAll (valid, "end ", "END "), 8, damaged },
        { "upper-case checksum", upperCaseChecksum (valid), 8, damaged },
        { "checksum of 15 digits", valid.substr (0, valid.size() - 2) + "\n", 8, damaged },
        { "flipped byte", replaceOnce (valid, "Warm", "Worm"), 8, damaged },
        { "changed checksum digit",
          valid.substr (0, valid.size() - 2) + (valid[valid.size() - 2] == '0' ? "1\n" : "0\n"), 8, damaged },
        { "1048577 bytes", std::string (1048577, 'x'), 7, "That file is too large to be a preset." },
    };

    for (const auto& c : cases)
    {
        // Starting from the golden preset shows that a refusal empties the name, parameters and
        // extras instead of leaving what was there.
        PresetData data = goldenPreset();
        const auto result = parsePreset (c.text, "Qfn2", data);
        EXPECT_EQ (result.code, c.code) << c.what;
        EXPECT_EQ (result.message, c.message) << c.what;

        if (c.code != 0)
        {
            EXPECT_TRUE (data.name.empty() && data.params.empty() && data.extras.empty()) << c.what;
        }
    }
}

TEST (PresetFormat, HeaderReaderStopsAfterTheName)
{
    std::string code, name;
    size_t position = 0;
    // On success, position is left at the start of the line after the name, here "params 4\n".
    ASSERT_EQ (parsePresetHeader (goldenText, position, code, name).code, 0);
    EXPECT_EQ (code, "Qfn2");
    EXPECT_EQ (name, "Warm Glue");
    EXPECT_EQ (goldenText.compare (position, 9, "params 4\n"), 0);

    // Only the first three lines count: a damaged body still has a good header.
    position = 0;
    // Only the first three lines are read, so garbage after the name line does not matter.
    EXPECT_EQ (parsePresetHeader ("ONDREL-PRESET 1\nproduct X\nname Y\ngarbage", position, code, name).code, 0);
    EXPECT_EQ (name, "Y");
}

TEST (PresetFormat, UnescapeExtraValue)
{
    struct Case
    {
        std::string text;
        bool ok;
        std::string value;
    };
    // A raw tab is accepted on reading, although the writer escapes tabs as \x09; an escape needs
    // exactly two lower-case hex digits. The limit applies to the unescaped length: 524288 plain
    // bytes pass, but adding "\n" yields 524289 bytes and fails.
    const Case cases[] {
        { "plain text", true, "plain text" },
        { "\\\\\\n\\r\\x00\\xff", true, std::string ("\\\n\r\0\xff", 5) },
        { "tab\there", true, "tab\there" },
        { "\\", false, "" },
        { "\\a", false, "" },
        { "\\x1", false, "" },
        { "\\x1g", false, "" },
        { "\\xA0", false, "" },
        { std::string (524288, 'a'), true, std::string (524288, 'a') },
        { std::string (524288, 'a') + "\\n", false, "" },
    };

    for (const auto& c : cases)
    {
        std::string value = "old";
        // The "old" value is checked only on success, since a failed call may leave any value.
        EXPECT_EQ (unescapeExtraValue (c.text, value), c.ok) << c.text.substr (0, 20);

        if (c.ok)
        {
            EXPECT_EQ (value, c.value) << c.text.substr (0, 20);
        }
    }
}
