#pragma once

#include <juce_core/juce_core.h>

namespace ostryn4::ui
{

/** Whether text read from outside (a saved state, a settings file) may be handed to the framework's XML parser.

    That parser loops for ever on a processing instruction followed by text, recurses once per nested element, and
    expands the entities a document type declares without bound (an entity may even name itself). So text is refused
    when it holds a processing instruction other than the XML declaration at its very start, any "<!" construct
    (document type, comment, CDATA: the files we and the framework write hold none), or more than maxElementStarts
    element starts; every level of nesting needs an element start of its own, so the cap bounds the depth too. */
bool isWithinXmlParserLimits (const juce::String& text, int maxElementStarts);

} // namespace ostryn4::ui
