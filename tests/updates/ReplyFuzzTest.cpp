// Fixed-seed fuzzing of update replies with the quote, escape, minus and nesting forms that decide how deep the
// framework's JSON parser goes.

#include "updates/UpdateReply.h"
#include "updates/VersionText.h"

#include "support/FrameworkAssertions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using namespace ondrel::updates;

/** Follows the framework's JSON parser through a text step by step, without building anything: strings in either
    quote with their escapes, numbers (after a minus the parser takes the next character, whatever it is, as a
    digit) and nesting. Gives up beyond `cap` levels, so it never recurses deeply itself.
*/
class ParserWalk
{
public:
    struct Result
    {
        bool parsed = false; // the parser would succeed
        int deepest = 0;     // the deepest level it reaches before it ends or fails; above cap = too deep
    };

    static Result walk (const juce::String& text, int cap)
    {
        ParserWalk w (text, cap);
        Result result;

        try
        {
            w.objectOrArray();
            result.parsed = true;
        }
        catch (const Stop&)
        {
        }

        result.deepest = w.deepest;
        return result;
    }

private:
    struct Stop
    {
    };

    ParserWalk (const juce::String& text, int levels)
        : t (text.getCharPointer())
        , cap (levels)
    {
    }

    void skipWhitespace() { t = t.findEndOfWhitespace(); }

    bool matchIf (char c)
    {
        if (*t != (juce::juce_wchar) c)
            return false;

        ++t;
        return true;
    }

    bool matchString (const char* s)
    {
        while (*s != 0)
            if (! matchIf (*s++))
                return false;

        return true;
    }

    void enter()
    {
        deepest = std::max (deepest, ++depth);

        if (depth > cap)
            throw Stop {};
    }

    void objectOrArray()
    {
        skipWhitespace();

        if (matchIf ('{'))
            object();
        else if (matchIf ('['))
            array();
        else if (*t != 0)
            throw Stop {};
    }

    /** Reads up to the closing quote; true when the string holds at least one character. */
    bool string (juce::juce_wchar quote)
    {
        for (auto empty = true;; empty = false)
        {
            auto c = t.getAndAdvance();

            if (c == quote)
                return ! empty;

            if (c == '\\')
            {
                c = t.getAndAdvance();

                if (c == 'u')
                {
                    c = 0;

                    for (int i = 0; i < 4; ++i)
                    {
                        const auto digit = juce::CharacterFunctions::getHexDigitValue (t.getAndAdvance());

                        if (digit < 0)
                            throw Stop {};

                        c = (c << 4) + (juce::juce_wchar) digit;
                    }
                }
            }

            if (c == 0)
                throw Stop {};
        }
    }

    void number()
    {
        const auto start = t;

        // The parser itself would go on reading past the end here.
        if (t.getAndAdvance() == 0)
            throw Stop {};

        for (;;)
        {
            const auto last = t;
            const auto c = t.getAndAdvance();

            if (c >= '0' && c <= '9')
                continue;

            if (c == 'e' || c == 'E' || c == '.')
            {
                t = start;
                juce::CharacterFunctions::readDoubleValue (t);
                return;
            }

            if (juce::CharacterFunctions::isWhitespace (c) || c == ',' || c == '}' || c == ']' || c == 0)
            {
                t = last;
                return;
            }

            throw Stop {};
        }
    }

    void any()
    {
        skipWhitespace();
        const auto start = t;

        switch (t.getAndAdvance())
        {
            case '{':
                object();
                return;
            case '[':
                array();
                return;
            case '"':
                string ('"');
                return;
            case '\'':
                string ('\'');
                return;
            case '-':
                skipWhitespace();
                number();
                return;
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                t = start;
                number();
                return;
            case 't':
                if (matchString ("rue"))
                    return;
                break;
            case 'f':
                if (matchString ("alse"))
                    return;
                break;
            case 'n':
                if (matchString ("ull"))
                    return;
                break;
            default:
                break;
        }

        throw Stop {};
    }

    void object()
    {
        enter();

        for (;;)
        {
            skipWhitespace();
            const auto c = t.getAndAdvance();

            if (c == '}')
                break;

            // Names are only ever in double quotes, and an empty one fails.
            if (c != '"' || ! string ('"'))
                throw Stop {};

            skipWhitespace();

            if (t.getAndAdvance() != ':')
                throw Stop {};

            any();
            skipWhitespace();

            if (matchIf (','))
                continue;

            if (matchIf ('}'))
                break;

            throw Stop {};
        }

        --depth;
    }

    void array()
    {
        enter();

        for (;;)
        {
            skipWhitespace();

            if (matchIf (']'))
                break;

            if (*t == 0)
                throw Stop {};

            any();
            skipWhitespace();

            if (matchIf (','))
                continue;

            if (matchIf (']'))
                break;

            throw Stop {};
        }

        --depth;
    }

    juce::String::CharPointerType t;
    const int cap;
    int depth = 0, deepest = 0;
};

int depthOf (const juce::var& value)
{
    auto inner = 0;

    if (const auto* array = value.getArray())
    {
        for (const auto& element : *array)
            inner = std::max (inner, depthOf (element));
    }
    else if (auto* object = value.getDynamicObject())
    {
        for (const auto& property : object->getProperties())
            inner = std::max (inner, depthOf (property.value));
    }
    else
    {
        return 0;
    }

    return inner + 1;
}

/** The pieces a mutation inserts: quotes and escapes in both styles, minus signs before what the parser would take
    as digits, and nesting around the limit.
*/
std::vector<std::string> fuzzPieces()
{
    std::vector<std::string> pieces {
        R"(')",    R"(")",    R"(\)",      R"('"')",    R"("'")",      R"('\'')", R"("\"")",  R"('\\')",
        R"("\\")", R"('\"')", R"(\u0022)", R"(\u0027)", R"('\u0027')", "-",       "-]",       "-}",
        "-[",      "-'",      R"(-")",     "- 1",       "-1",          "1e-",     "2.5e-3",   "[-],",
        "[",       "]",       "{",         "}",         ",",           ":",       R"({"a":)", "null",
    };

    for (auto n = maxReplyNesting - 3; n <= maxReplyNesting + 3; ++n)
    {
        const auto times = [n] (const std::string& unit)
        {
            std::string repeated;

            for (int i = 0; i < n; ++i)
                repeated += unit;

            return repeated;
        };

        pieces.push_back (times ("["));
        pieces.push_back (times ("[") + "1" + times ("]"));
        pieces.push_back (times ("{\"k\":") + "1" + times ("}"));
        pieces.push_back (times ("[-],"));

        // Nesting right after a string that holds the other quote, or its own quote escaped.
        for (const auto* quoted : { R"('"')", R"("'")", R"('\'')", R"("\"")" })
            pieces.push_back (std::string ("[") + quoted + ", " + times ("[") + "1" + times ("]") + "]");
    }

    return pieces;
}

/** Mostly where the parser expects a value or a name next, where a piece changes the most; sometimes anywhere. */
size_t insertionPoint (const std::string& text, juce::Random& random)
{
    if (random.nextInt (4) != 0)
    {
        std::vector<size_t> afterStructure;

        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '[' || text[i] == '{' || text[i] == ',' || text[i] == ':')
                afterStructure.push_back (i + 1);

        if (! afterStructure.empty())
            return afterStructure[(size_t) random.nextInt ((int) afterStructure.size())];
    }

    return (size_t) random.nextInt ((int) text.size() + 1);
}

TEST (UpdateReplyFuzz, NestingCheckKeepsTheParserWithinTheLimit)
{
    const std::string seeds[] = {
        R"({"latest": "2.2.0", "page": "https://updates.example.org/q",
            "download": {"linux": "https://updates.example.org/q.tar.xz"}})",
        R"({"latest": '2.2', "notes": ["fixes", 'more', {"a": [1, -2, 3.5e-1]}], "x": null})",
        R"({"version": " 2.3 ", "list": [[["deep"]]], "flag": true, "s": "a \"quoted\" 'word'"})",
    };

    const auto pieces = fuzzPieces();
    juce::Random random (2101);
    auto parsedByTheFramework = 0;

    // A mutation may leave a member with an empty name, which the framework's parser makes an identifier of.
    const testing_support::ExpectedFrameworkAssertion emptyName ("juce_Identifier.cpp:49", "empty member name");
    auto tooDeepForTheParser = 0;

    for (int round = 0; round < 20000; ++round)
    {
        auto bytes = seeds[random.nextInt ((int) std::size (seeds))];

        for (auto edits = 1 + random.nextInt (4); --edits >= 0;)
        {
            const auto at = insertionPoint (bytes, random);

            if (random.nextInt (5) == 0)
                bytes.erase (at, (size_t) (1 + random.nextInt (4)));
            else
                bytes.insert (at, pieces[(size_t) random.nextInt ((int) pieces.size())]);
        }

        const juce::String text (bytes);

        const auto walk = ParserWalk::walk (text, maxReplyNesting);
        const auto within = isNestingWithin (text, maxReplyNesting);

        if (walk.deepest > maxReplyNesting)
            ++tooDeepForTheParser;

        if (within)
        {
            // Checked before the framework parses it, so a miss fails here rather than crashing the program.
            if (walk.deepest > maxReplyNesting)
            {
                ADD_FAILURE() << "accepted, but the parser would go deeper than the limit: " << text;
                continue;
            }

            // The walk follows the parser: the same verdict, and a parsed tree as deep as the walk went.
            juce::var parsed;
            const auto ok = juce::JSON::parse (text, parsed).wasOk();
            EXPECT_EQ (ok, walk.parsed) << text;

            if (ok)
            {
                ++parsedByTheFramework;
                EXPECT_EQ (depthOf (parsed), walk.deepest) << text;
            }
        }

        const auto info = parseReplyText (text, "Qfn2", "2.1.13", "updates.example.org");
        EXPECT_TRUE (info.latest.isEmpty() || (within && isVersionText (info.latest))) << text;
    }

    // The mutations reach both sides: texts the parser reads, and texts that would take it too deep.
    EXPECT_GT (parsedByTheFramework, 0);
    EXPECT_GT (tooDeepForTheParser, 0);
}
} // namespace
