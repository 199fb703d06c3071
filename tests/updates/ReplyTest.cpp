/*
 * Tests for turning an update service's reply text into an UpdateInfo through parseReplyText,
 * always for product "Qfn2", installed version "2.1.13" and host "updates.example.org". The cases
 * check which keys supply the version and which values are refused, which page and download
 * addresses survive, and that nesting, size and UTF-8 are checked before the framework's JSON
 * parser runs. Bodies that could make the parser recurse deeply are parsed on a small-stack
 * thread, so a missed check shows up as a crash here.
 */
#include "updates/UpdateReply.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel::updates;

constexpr auto serviceHost = "updates.example.org";

// Every test goes through this helper, so addresses are only ever judged against serviceHost and
// the product and installed version always come back as given.
UpdateInfo parse (const juce::String& json) { return parseReplyText (json, "Qfn2", "2.1.13", serviceHost); }

TEST (UpdateReply, ReadsAGoodReply)
{
    const auto info = parse (R"({"latest": "2.2.0",
                                 "page": "https://updates.example.org/quillfen",
                                 "download": {"win": "https://updates.example.org/q.exe",
                                              "linux": "https://updates.example.org/q.tar.xz"}})");

    EXPECT_EQ (info.product, "Qfn2");
    EXPECT_EQ (info.installedVersion, "2.1.13");
    EXPECT_EQ (info.latest, "2.2.0");
    EXPECT_EQ (info.page, "https://updates.example.org/quillfen");
    EXPECT_EQ (info.download, "https://updates.example.org/q.tar.xz");
    // Parsing alone leaves checkedAt at zero.
    EXPECT_EQ (info.checkedAt, 0);
}

TEST (UpdateReply, FindsTheVersionAndRefusesWrongTypes)
{
    struct Case
    {
        const char* json;
        const char* latest; // empty = the check fails
    };

    // The version comes from "latest", "linuxVersion" or "version". A value that is empty or null
    // passes on to the next key, but any other non-string refuses the whole reply. Surrounding
    // spaces are trimmed. A top level that is not an object fails.
    const Case cases[] = {
        { R"({"latest": "2.2"})", "2.2" },
        { R"({"linuxVersion": "2.2"})", "2.2" },
        { R"({"version": " 2.3 "})", "2.3" },
        { R"({"latest": "", "version": "2.3"})", "2.3" },
        { R"({"latest": null, "linuxVersion": "2.4"})", "2.4" },
        { R"({"latest": "2.10"})", "2.10" },
        { R"({"latest": "2.2.0-beta1"})", "2.2.0-beta1" },
        { R"({"winVersion": "2.2"})", "" }, // another platform's key
        { R"({"latest": 2.10})", "" },      // a number would read as 2.1
        { R"({"latest": 3})", "" },
        { R"({"latest": ["2.2"]})", "" },
        { R"({"latest": {"v": "2.2"}})", "" },
        { R"({"latest": true})", "" },
        { R"({"latest": 2.2, "version": "2.3"})", "" }, // a wrong type is not skipped
        { R"({"latest": "2.2; rm -rf /"})", "" },
        { R"({"latest": "latest"})", "" },
        { R"({"latest": "1234567890.1234567890.12345678901"})", "" }, // 33 characters
        { R"({})", "" },
        { R"(["2.2"])", "" },
        { R"([{"latest": "2.2"}])", "" },
        { R"("2.2")", "" },
        { "2.2", "" },
        { "not json at all", "" },
        { R"({"latest": "2.2")", "" },
        { "", "" },
    };

    for (const auto& c : cases)
    {
        const auto info = parse (c.json);
        EXPECT_EQ (info.latest, juce::String (c.latest)) << c.json;
        EXPECT_EQ (info.product, "Qfn2") << c.json;

        // A refused version must never leave an address behind, so a failed check offers nothing
        // to open.
        if (info.latest.isEmpty())
        {
            EXPECT_TRUE (info.page.isEmpty() && info.download.isEmpty()) << c.json;
        }
    }
}

TEST (UpdateReply, KeepsOnlySafeAddressesOnTheServiceHost)
{
    struct Case
    {
        const char* page;
        bool kept;
    };

    // Only https on the service host survives. The host compares without case, a port is allowed
    // and outer spaces are trimmed. Quotes, spaces, backticks, "$(", backslashes, control or
    // non-ASCII characters, fragments, other schemes, relative paths and non-strings are all
    // refused. So are hosts that merely begin with the service host.
    const Case cases[] = {
        { R"("https://updates.example.org/quillfen")", true },
        { R"("https://updates.example.org")", true },
        { R"("https://UPDATES.example.org/q?from=app&v=2.2")", true },
        { R"("https://updates.example.org:8443/q")", true },
        { R"(" https://updates.example.org/q ")", true }, // trimmed
        { R"("http://updates.example.org/q")", false },
        { R"("https://evil.example.com/q")", false },
        { R"("https://updates.example.org.evil.com/q")", false },
        { R"("https://updates.example.org@evil.com/q")", false },
        { R"("https://updates.example.org/q\"onclick")", false },
        { R"("https://updates.example.org/q'x")", false },
        { R"("https://updates.example.org/a b")", false },
        { R"("https://updates.example.org/`id`")", false },
        { R"x("https://updates.example.org/$(id)")x", false },
        { R"("https://updates.example.org/a\\b")", false },
        { R"("https://updates.example.org/a\nb")", false },
        { R"("https://updates.example.org/a\u0007b")", false },
        { R"("https://updates.example.org/caf\u00e9")", false },
        { R"("https://updates.example.org/q#frag")", false },
        { R"x("javascript:alert(1)")x", false },
        { R"("file:///etc/passwd")", false },
        { R"("/relative/page")", false },
        { R"(42)", false },
        { R"(["https://updates.example.org/q"])", false },
    };

    for (const auto& c : cases)
    {
        // The same value goes into both page and the linux download, so both fields must be judged
        // by the same rule.
        const auto json =
            juce::String (R"({"latest": "2.2", "page": )") + c.page + R"(, "download": {"linux": )" + c.page + "}}";
        const auto info = parse (json);
        ASSERT_EQ (info.latest, "2.2") << json;
        EXPECT_EQ (info.page.isNotEmpty(), c.kept) << c.page;
        EXPECT_EQ (info.download.isNotEmpty(), c.kept) << c.page;
    }

    // The prefix is 28 characters, so this page is 540 characters long and is refused. Dropping 30
    // leaves 510, which is kept unchanged; the length limit lies between those two.
    const auto longPage = "https://updates.example.org/" + juce::String::repeatedString ("a", 512);
    EXPECT_TRUE (parse (R"({"latest": "2.2", "page": ")" + longPage + "\"}").page.isEmpty());
    EXPECT_EQ (parse (R"({"latest": "2.2", "page": ")" + longPage.dropLastCharacters (30) + "\"}").page,
               longPage.dropLastCharacters (30));
}

TEST (UpdateReply, DownloadMustBeThePlatformMemberOfAnObject)
{
    // A download is kept only from an object that has the platform's member. A plain string,
    // another platform's member or an array yields nothing.
    EXPECT_TRUE (parse (R"({"latest": "2.2", "download": "https://updates.example.org/q"})").download.isEmpty());
    EXPECT_TRUE (
        parse (R"({"latest": "2.2", "download": {"win": "https://updates.example.org/q"}})").download.isEmpty());
    EXPECT_TRUE (parse (R"({"latest": "2.2", "download": ["https://updates.example.org/q"]})").download.isEmpty());
}

/** Parses on a thread with a small stack, so that a parse that recursed deeply fails here at once, whatever stack
    the test program's own threads have.
*/
UpdateInfo parseOnSmallStack (const juce::String& json)
{
    // 256 KB of stack, small enough that deep recursion in the parser would overflow it.
    struct ParseThread : juce::Thread
    {
        explicit ParseThread (const juce::String& text)
            : juce::Thread ("Reply parse", 256 * 1024)
            , json (text)
        {
        }

        void run() override { info = parse (json); }

        const juce::String json;
        UpdateInfo info;
    };

    ParseThread thread (json);
    thread.startThread();
    // A timeout of -1 waits with no limit, and info is read only after run has finished on the
    // other thread.
    thread.waitForThreadToExit (-1);
    return thread.info;
}

/** A reply whose "x" begins with the given text and then repeats a unit as often as fits in the largest body. */
juce::String repeatedUpToTheSizeCap (const juce::String& head, const juce::String& unit)
{
    const auto start = R"({"latest": "2.2", "x": )" + head;
    // Room is counted in UTF-8 bytes but divided by the unit's length in characters. The units
    // used here are ASCII, so both counts agree and the result stays within maxReplyBytes; for
    // example, a unit of "[-]," repeats room / 4 times.
    const auto room = maxReplyBytes - (int) start.getNumBytesAsUTF8();
    return start + juce::String::repeatedString (unit, room / unit.length());
}

TEST (UpdateReply, RefusesDeepNestingBeforeParsing)
{
    // Far deeper than the parser's recursion could survive.
    const auto deep = juce::String::repeatedString ("[", 200000);
    // A bare run of 200000 brackets must be refused by the nesting check, not by the parser
    // failing on it.
    EXPECT_TRUE (parse (deep).latest.isEmpty());
    EXPECT_TRUE (
        parse (R"({"latest": "2.2", "x": )" + juce::String::repeatedString ("{\"a\":", 100000) + "}").latest.isEmpty());

    auto nested = juce::String ("1");

    // This wraps "1" in maxReplyNesting - 1 arrays. The reply's outer object adds one more level,
    // bringing it exactly to the limit, and the extra "[" below goes one level past it.
    for (int depth = 1; depth < maxReplyNesting; ++depth)
        nested = "[" + nested + "]";

    // Strings in either quote character that hold brackets and the other quote: only the real brackets count.
    for (const auto* text : { R"("'[{")", R"('"[{')", R"("\"'[")", R"('\'"[')", R"("\\")", R"('\\')" })
    {
        SCOPED_TRACE (text);
        const auto head = juce::String (R"({"latest": "2.2", "s": )") + text + R"(, "x": )";
        // Checks that a string's quote handling never hides or counts brackets, whichever quote
        // style or escape it uses.
        EXPECT_EQ (parse (head + nested + "}").latest, "2.2"); // exactly at the limit
        EXPECT_TRUE (parse (head + "[" + nested + "]}").latest.isEmpty());
    }
}

TEST (UpdateReply, ReadsNestingAsTheParserDoes)
{
    struct Case
    {
        const char* json;
        int maxDepth;
        bool within;
    };

    // The expectations follow how the parser itself reads quotes, escapes and minus signs, not
    // strict JSON. For example, "[] [] [] []" stays within 1 because each array closes before the
    // next one opens.
    const Case cases[] = {
        { R"({"a": "[[[[[[[[", "b": "\"{{{{{{{"})", 1, true },
        { R"({"a": "\\", "b": [1]})", 1, false },
        { R"([] [] [] [])", 1, true },
        { R"({"a": '[[[[', "b": '{{{{'})", 1, true },
        { R"({"x": ['"', [[1]]]})", 3, false }, // a double quote inside single quotes opens nothing
        { R"({"x": ['"', [[1]]]})", 4, true },
        { R"({"x": ["'", [[1]]]})", 3, false },
        { R"({"x": ['\'', [[1]]]})", 3, false }, // an escaped quote does not end its string
        { R"({"x": ['\'[[[[', 1]})", 2, true },
        { R"({"x": ["\"", [[1]]]})", 3, false },
        { R"({"x": ["\"[[[[", 1]})", 2, true },
        { R"({"x": ['\\', [[1]]]})", 3, false }, // an escaped backslash does end it
        { R"({"x": [-1, -2.5e-3, "-", '-[']})", 2, true },
        { R"({"x": [-], "y": [[1]]})", 2, false }, // the parser reads "]" as a digit of the number
        { R"({"x": [-'], "y": [[1]]})", 2, false },
        { R"({"x": [- 1]})", 2, false },
        { R"({"x": -)", 2, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isNestingWithin (c.json, c.maxDepth), c.within) << c.json << " within " << c.maxDepth;
}

TEST (UpdateReply, HostileBodiesAreRefusedBeforeTheParserRecurses)
{
    // Each would otherwise send the parser thousands of levels deep.
    const auto behindSingleQuotes = repeatedUpToTheSizeCap (R"(['"', )", "[");
    const auto closersReadAsDigits = repeatedUpToTheSizeCap ({}, "[-],");

    for (const auto& body : { behindSingleQuotes, closersReadAsDigits })
    {
        SCOPED_TRACE (body.substring (0, 40));
        // An assertion rather than an expectation, so a body the check wrongly accepts is never
        // handed to the parser on the small stack.
        ASSERT_FALSE (isNestingWithin (body, maxReplyNesting));
        EXPECT_TRUE (parseOnSmallStack (body).latest.isEmpty());
    }
}

TEST (UpdateReply, RefusesTextThatIsNotUtf8)
{
    struct Case
    {
        const char* name;
        juce::String body;
    };

    // Text that is not valid UTF-8 must be refused before parsing. The second case pads itself to
    // the size cap with brackets, so a body that got through would recurse deeply.
    const Case cases[] = {
        { "a stray byte at the very end", juce::String (juce::CharPointer_UTF8 ("{\"latest\": \"2.2\"}\xff")) },
        // The parser reads this lead byte as a tab and skips the quote after it as part of the same character.
        { "a quote hidden in a broken character",
          repeatedUpToTheSizeCap (juce::String (juce::CharPointer_UTF8 ("[\xc9'")), "[") },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (parseOnSmallStack (c.body).latest.isEmpty()) << c.name;
}

TEST (UpdateReply, ChecksUtf8)
{
    struct Case
    {
        std::string bytes;
        bool valid;
    };

    // Empty input counts as valid. A NUL byte, a truncated sequence, overlong forms, surrogates,
    // code points above U+10FFFF, a stray continuation byte or a lead byte followed by a
    // non-continuation byte all count as invalid.
    const Case cases[] = {
        { "{\"latest\": \"2.2\"}", true },
        { "caf\xc3\xa9", true },
        { "\xe2\x80\xa6", true },
        { "\xf0\x9f\x8e\xb5", true },
        { "", true },
        { std::string ("a\0b", 3), false },
        { "\xc3", false },             // cut short
        { "\xc0\xaf", false },         // overlong "/"
        { "\xe0\x80\xaf", false },     // overlong "/"
        { "\xed\xa0\x80", false },     // a surrogate
        { "\xf4\x90\x80\x80", false }, // above U+10FFFF
        { "\xff", false },
        { "\x80", false },
        { "\xe2\x28\xa1", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isValidUtf8 (c.bytes.data(), c.bytes.size()), c.valid)
            << juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
}
} // namespace
