/*
 * Checks the version text rules. isVersionText accepts dot-separated digit fields with at most one
 * '-' suffix of letters and digits, and refuses spaces, empty fields, extra separators, a suffix
 * of 13 characters and text of 33 characters. compareVersions orders versions field by field as
 * numbers of any length. isNewerVersion holds only between two valid versions.
 */
#include "updates/VersionText.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel::updates;

TEST (VersionText, AcceptsOnlyPlainVersions)
{
    struct Case
    {
        const char* text;
        bool accepted;
    };

    // Fields may carry leading zeros and any number of digits; only the shape of the text decides.
    const Case cases[] = {
        { "2.1.13", true },
        { "3", true },
        { "2.2.0-beta2", true },
        { "2.2-RC1", true },
        { "10.0.0.0.1", true },
        { "0001.2", true },
        { "99999999999999999999999.1", true }, // too big for any integer, still a version
        { "", false },
        { " 2.2", false },
        { "2.2 ", false },
        { "2..2", false },
        { ".2", false },
        { "2.", false },
        { "2.2-", false },
        { "2.2-beta-1", false },
        { "2.2-beta.1", false },
        { "2.2-abcdefghijklm", false }, // suffix of 13 characters
        { "2.2b1", false },
        { "v2.2", false },
        { "-2.2", false },
        { "2,2", false },
        { "[Array]", false },
        { "2.2\n", false },
        { "123456789012345678901234567890123", false }, // 33 characters
    };

    for (const auto& c : cases)
        EXPECT_EQ (isVersionText (c.text), c.accepted) << "\"" << c.text << "\"";
}

TEST (VersionText, OrdersFieldsAsNumbersOfAnyLength)
{
    struct Case
    {
        const char* a;
        const char* b;
        // The expected sign of compareVersions(a, b): -1, 0 or 1.
        int order;
    };

    // Fields compare as numbers with leading zeros ignored, and missing fields count as zero, so
    // 2.1 equals 2.1.0.0. The numeric fields decide before any suffix: 2.2.1-alpha is newer than
    // 2.2.0. Suffixes compare case-insensitively with their digit runs as numbers, so beta10 comes
    // after beta2. A suffix that is a prefix of another comes first, and a digit-only suffix comes
    // before letters.
    const Case cases[] = {
        { "2.1.13", "2.1.13", 0 },
        { "2.1.14", "2.1.13", 1 },
        { "2.10", "2.9", 1 },
        { "2.10", "2.1", 1 },
        { "2.2", "2.1.13", 1 },
        { "2.1", "2.1.0.0", 0 },
        { "2.1.0.1", "2.1", 1 },
        { "02.01", "2.1", 0 },
        { "2.000", "2", 0 },
        { "3", "2.99.99", 1 },
        { "2.99999999999999999999", "2.1", 1 },
        { "2.18446744073709551617", "2.18446744073709551616", 1 }, // past 64 bits, one apart
        { "2.4294967296", "2.4294967295", 1 },
        // A release is newer than its pre-releases; suffixes compare in natural order.
        { "2.2.0", "2.2.0-rc1", 1 },
        { "2.2", "2.2.0-rc1", 1 },
        { "2.2.1-alpha", "2.2.0", 1 },
        { "2.2.0-beta10", "2.2.0-beta2", 1 },
        { "2.2.0-rc1", "2.2.0-beta9", 1 },
        { "2.2.0-BETA2", "2.2.0-beta2", 0 },
        { "2.2.0-beta", "2.2.0-beta1", -1 },
        { "2.2.0-1", "2.2.0-a", -1 },
        { "2.2.0-beta02", "2.2.0-beta2", 0 },
        // Anything that is not a version gives no order.
        { "2.2 beta", "2.1", 0 },
        { "", "2.1", 0 },
    };

    for (const auto& c : cases)
    {
        const auto order = compareVersions (c.a, c.b);
        const auto reverse = compareVersions (c.b, c.a);
        // Only the sign is compared, so any magnitude is allowed. Running each pair both ways
        // checks that swapping the arguments flips the order.
        EXPECT_EQ ((order > 0) - (order < 0), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ ((reverse > 0) - (reverse < 0), -c.order) << c.b << " vs " << c.a;
    }
}

TEST (VersionText, NewerNeedsTwoVersions)
{
    // Newer means strictly greater. An equal or older version, an empty side, or text that is not
    // a version gives false.
    EXPECT_TRUE (isNewerVersion ("2.2", "2.1.13"));
    EXPECT_FALSE (isNewerVersion ("2.1.13", "2.1.13"));
    EXPECT_FALSE (isNewerVersion ("2.1.9", "2.1.13"));
    EXPECT_FALSE (isNewerVersion ("", "2.1.13"));
    EXPECT_FALSE (isNewerVersion ("2.2", ""));
    EXPECT_FALSE (isNewerVersion ("9.9 ", "2.1.13"));
}
} // namespace
