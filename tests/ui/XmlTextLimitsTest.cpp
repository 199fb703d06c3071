/*
 * Tests isWithinXmlParserLimits, which accepts text only when it has at most the given number of
 * element starts and none of the refused constructs. Refused constructs are processing
 * instructions other than one XML declaration at the very start, document types, comments and
 * CDATA. Escaped markup in text or attributes is accepted, since it is only text.
 */
#include <gtest/gtest.h>

#include "ui/XmlTextLimits.h"

using ostryn4::ui::isWithinXmlParserLimits;

TEST (XmlTextLimits, RefusesWhatTheFrameworksParserCannotBeTrustedWith)
{
    const juce::String declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

    struct Case
    {
        juce::String text;
        bool accepted;
        const char* what;
    };
    // Every accepted case stays under the element limit of 100 passed below, so each refused case
    // fails because of its construct and not its size.
    const Case cases[] {
        { declaration + "<R><A/><B>text</B></R>", true, "declaration and elements" },
        { "<R><A/></R>", true, "no declaration" },
        { "<?xml\tversion=\"1.0\"?><R/>", true, "declaration with a tab" },
        { "", true, "empty" },
        { declaration + R"(<R a="&lt;?x?&gt;">&lt;?x?&gt;a</R>)", true, "an escaped instruction is text" },

        { "<PARAMETERS><?x?>a</PARAMETERS>", false, "instruction followed by text" },
        { declaration + "<R><?x?>a</R>", false, "instruction after the declaration" },
        { declaration + "<?x?><R/>", false, "instruction before the root" },
        { declaration + "<R/><?x?>", false, "instruction after the root" },
        { declaration + declaration + "<R/>", false, "a second declaration" },
        { "<?xml-stylesheet href=\"a\"?><R/>", false, "an instruction whose name begins with xml" },
        { " " + declaration + "<R/>", false, "a declaration not at the very start" },
        { R"(<?xml version="1.0"<R/>)", false, "a declaration without its end" },
        { "<R>?<?</R>", false, "an unfinished instruction" },
        { "<!DOCTYPE R [<!ENTITY e \"<x>&e;</x>\">]><R>&e;</R>", false, "document type" },
        { "<R><!-- c --></R>", false, "comment" },
        { "<R><![CDATA[x]]></R>", false, "CDATA" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isWithinXmlParserLimits (c.text, 100), c.accepted) << c.what;
}

TEST (XmlTextLimits, CountsElementStartsNotEnds)
{
    // elements (n) gives exactly n element starts: the root plus n - 1 empty children, whose end
    // tags must not be counted.
    const auto elements = [] (int n) { return "<R>" + juce::String::repeatedString ("<A></A>", n - 1) + "</R>"; };

    EXPECT_TRUE (isWithinXmlParserLimits (elements (100), 100));
    EXPECT_FALSE (isWithinXmlParserLimits (elements (101), 100));
    // 101 unclosed starts shows that nesting and missing end tags do not keep starts out of the
    // count.
    EXPECT_FALSE (isWithinXmlParserLimits (juce::String::repeatedString ("<A>", 101), 100)) << "nesting";
}
