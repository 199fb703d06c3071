#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace testing_support
{
/** Makes hostile variants of a valid XML document, repeatably from a seed, by inserting the constructs a reader must
    survive: processing instructions, comments, CDATA, entities (the framework's parser expands even "&<a/>;"), a
    document type, stray attributes and text, deep nesting, and the format's own or foreign child elements, once or
    hundreds of times. Most land between or inside tags, where they change the document's shape. */
class XmlInsertions
{
public:
    /** formatChildren: elements of the reader's own format, odd values included, to repeat as extra children. */
    XmlInsertions (std::uint32_t seed, std::vector<juce::String> formatChildren)
        : random (seed)
        , children (std::move (formatChildren))
    {
        for (const auto* foreign : { "<JUNK/>", "<JUNK a=\"1\">text</JUNK>", "<JUNK><JUNK><JUNK/></JUNK></JUNK>" })
            children.push_back (foreign);
    }

    juce::String insertInto (const juce::String& original)
    {
        // Worked on as bytes: every construct is ASCII, and a string's characters are slow to index.
        auto text = original.toStdString();

        for (int edits = 1 + below (3); --edits >= 0;)
        {
            if (below (12) == 0)
            {
                insertDocumentType (text);
                continue;
            }

            const auto [at, insideTag] = pickPosition (text);
            text.insert (at, (insideTag ? pick (attributes) : makeConstruct()).toStdString());
        }

        return juce::String::fromUTF8 (text.data(), (int) text.size());
    }

private:
    std::mt19937 random;
    std::vector<juce::String> children;

    const std::vector<juce::String> markup {
        "<?x?>",
        "<?x?>a",
        "<?x y=\"1\"?> text ",
        "<?xml version=\"1.0\"?>",
        "<?",
        "?>",
        "<!--c-->",
        "<!--c-->a",
        "<!-- <?x?>a -->",
        "<!--",
        "-->",
        "<![CDATA[x]]>",
        "<![CDATA[<JUNK/>]]>",
        "<![CDATA[",
        "&amp;",
        "&#60;",
        "&#x3C;JUNK/&#x3E;",
        "&lt;?x?&gt;a",
        "&e;",
        "&<JUNK/>;",
        "&<JUNK><JUNK/></JUNK>;",
        "&#x110000;",
        "&#xFFFFFFFF;",
        "&#999999999999;",
        "&#0;",
        "&#;",
        "&",
        ";",
        "<!DOCTYPE R>",
        "a",
        " ",
        "\t\r\n",
        "</JUNK>",
        "<",
        ">",
        "/>",
        "\"",
        "'",
    };

    const std::vector<juce::String> attributes {
        " junk=\"1\"", " id=\"junk\"", " value=\"abc\"", " value=\"nan\"",         " value=\"\"",
        " x='&lt;?'",  " y=\"&#0;\"",  " z=\"a/>b\"",    " name=\"showTooltips\"", " val=\"0\"",
    };

    // Entities a document type declares. One names itself, which the framework's parser expands without end (until
    // the stack overflows) when enough words precede it in the declaration.
    const std::vector<std::string> documentTypes {
        "<!DOCTYPE R [<!ENTITY e \"x\">]>",
        "<!DOCTYPE R [<!ENTITY e \"<JUNK/>\">]>",
        "<!DOCTYPE R [<!ENTITY e \"<x>&e;</x>\">]>",
        "<!DOCTYPE R [" + juce::String::repeatedString (" x", 100).toStdString() + " <!ENTITY e \"<x>&e;</x>\">]>",
        "<!DOCTYPE R [<!ENTITY d \"dddddddddd\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>",
        "<!DOCTYPE R SYSTEM \"missing.dtd\">",
    };

    // A document type goes before the root element (after the declaration, if any), and a use of its entity
    // between two tags.
    void insertDocumentType (std::string& text)
    {
        const auto declarationEnd = text.starts_with ("<?xml") ? text.find ("?>") : std::string::npos;
        const auto rootAt = declarationEnd == std::string::npos ? 0 : declarationEnd + 2;

        const auto use = text.find ('>', rootAt + (size_t) below ((int) (text.size() - rootAt)));
        if (use != std::string::npos)
            text.insert (use + 1, "&e;");

        text.insert (rootAt, documentTypes[(size_t) below ((int) documentTypes.size())]);
    }

    int below (int n) { return std::uniform_int_distribution<int> (0, std::max (0, n - 1)) (random); }

    const juce::String& pick (const std::vector<juce::String>& from)
    {
        return from[(size_t) below ((int) from.size())];
    }

    // Where to insert: anywhere now and then, else just before or after a tag, or inside one (for an attribute).
    std::pair<size_t, bool> pickPosition (const std::string& text)
    {
        const auto numTagStarts = (int) std::count (text.begin(), text.end(), '<');
        const auto numTagEnds = (int) std::count (text.begin(), text.end(), '>');

        // The position of the n-th (from 0) occurrence of c.
        const auto nth = [&text] (char c, int n)
        {
            auto at = text.find (c);
            while (--n >= 0)
                at = text.find (c, at + 1);
            return at;
        };

        switch (numTagStarts == 0 || numTagEnds == 0 ? 0 : below (8))
        {
            case 0:
                return { (size_t) below ((int) text.size() + 1), false };
            case 1:
            case 2:
            case 3:
                return { nth ('<', below (numTagStarts)), false };
            case 4:
            case 5:
            case 6:
                return { nth ('>', below (numTagEnds)) + 1, false };
            default:
            {
                // Before "/>" of an empty element, else before ">".
                auto end = nth ('>', below (numTagEnds));
                if (end > 0 && text[end - 1] == '/')
                    --end;
                return { end, true };
            }
        }
    }

    juce::String makeConstruct()
    {
        switch (below (4))
        {
            case 0:
                return pick (markup);
            case 1:
            {
                // Nesting deep enough to matter to a recursive parser, closed or left open.
                const auto depth = std::vector<int> { 8, 300, 1100, 50000 }[(size_t) below (4)];
                const auto open = juce::String::repeatedString ("<x>", depth);
                return below (2) == 0 ? open : open + juce::String::repeatedString ("</x>", depth);
            }
            default:
            {
                // One extra child, a few, or so many that a reader's limits come into play.
                const auto copies = std::vector<int> { 1, 1 + below (10), 100 + below (1000) }[(size_t) below (3)];
                return juce::String::repeatedString (pick (children), copies);
            }
        }
    }
};
} // namespace testing_support
