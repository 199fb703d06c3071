#include "ui/XmlTextLimits.h"

#include <cstring>

namespace ostryn4::ui
{

bool isWithinXmlParserLimits (const juce::String& text, int maxElementStarts)
{
    const auto* c = text.toRawUTF8();

    // Only "<?xml" and white space name the declaration; "<?xml-stylesheet" and the like are instructions.
    if (std::strncmp (c, "<?xml", 5) == 0 && juce::CharacterFunctions::isWhitespace (c[5]))
    {
        const auto* end = std::strstr (c, "?>");

        if (end == nullptr)
            return false;

        c = end + 2;
    }

    int elementStarts = 0;

    for (; *c != 0; ++c)
    {
        if (*c != '<')
            continue;

        const auto next = c[1];

        if (next == '!' || next == '?')
            return false;

        if (next != '/' && ++elementStarts > maxElementStarts)
            return false;
    }

    return true;
}

} // namespace ostryn4::ui
